UPDATE 
invoices 
SET description=:description 
WHERE (idSender=:sender) and (compilingYear=:year) and (number=:number)
