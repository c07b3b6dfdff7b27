Update invoices SET completed = 1
WHERE idSender = :idSender AND compilingYear = :compilingYear AND number = :number
