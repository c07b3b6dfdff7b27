UPDATE documents 
SET docDate=:newDocDate, docNumber = :NewDocNumber
WHERE idSender = :idSender and compilingYear = :compilingYear and number = :number and docNumber = :docNumber and docDate=:docDate and VidDoc = 7 and code=606
