UPDATE 
invoices
SET invoice=:invoice WHERE idSender=:Sender and compilingYear=:Year and number=:number
