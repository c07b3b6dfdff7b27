Delete FROM invoices
WHERE idSender = :idSender AND compilingYear = :compilingYear AND number = :number
