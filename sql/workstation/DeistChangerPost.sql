UPDATE tbGrOper 
SET ESCFPriznak=:Prizn 
WHERE idGrOper=:idGrOper
