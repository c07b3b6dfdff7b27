UPDATE documents
SET blankCode=:blankCode, seria=:seria, refund=:refund, additionalValue=:additionalValue
WHERE idSender=:idSender and compilingYear=:compilingYear and number=:number and idDocument=:idDocument
