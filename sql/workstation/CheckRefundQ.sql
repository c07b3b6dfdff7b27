SELECT idSender
FROM documents
WHERE idSender=:idSender and  compilingYear=:compilingYear and  number=:number and  refund = 1
