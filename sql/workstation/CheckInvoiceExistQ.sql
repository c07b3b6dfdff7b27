SELECT number
FROM invoices
WHERE idSender=:idSender and compilingYear=:compilingYear and number=:number
