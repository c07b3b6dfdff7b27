UPDATE documents 
SET docDate=:newDocDate, docNumber = :NewDocNumber
WHERE idSender = :idSender and compilingYear = :compilingYear and number = :number and idDocument = :idDocument and VidDoc = 7 and code=606
