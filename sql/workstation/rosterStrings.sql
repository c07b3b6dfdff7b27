SELECT itemNumber,name,code,[count],cost,summaExcise,rate,summaVat,costVat 
FROM roster 
WHERE (idSender=:sender) and (compilingYear=:year) and (number=:number)
