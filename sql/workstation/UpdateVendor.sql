UPDATE 
invoices

WHERE idSender=:Sender and compilingYear=:Year and number=:number
