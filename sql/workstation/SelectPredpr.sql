SELECT idPredpr,namePredpr 
FROM tbPredpr
WHERE idPredpr in (SELECT idRecipient FROM invoices WHERE idSender=(SELECT idPredpr FROM tbNastrPredpr))
ORDER BY namePredpr
