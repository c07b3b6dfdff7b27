SELECT idSender
FROM documents
WHERE idSender=:idSender and  compilingYear=:compilingYear and  number=:number and  docNumber=:docNumber and 
      VidDoc=:VidDoc and KodSkl=:KodSkl and idPredpr=:idPredpr
