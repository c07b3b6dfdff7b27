SELECT inv.idSender, inv.compilingYear, inv.number
FROM documents d
INNER JOIN invoices inv ON inv.idSender = d.idSender AND inv.compilingYear = d.compilingYear AND inv.number = d.number
WHERE d.VidDoc in (:VidDoc, :TwinVidDoc)
AND RIGHT('0000000000' + d.docNumber, 10) = RIGHT('0000000000' + :docNumber, 10)
AND d.KodSkl = :KodSkl AND d.idPredpr = :idPredpr AND inv.completed = 1
AND not exists (SELECT invStatus FROM history WHERE history.idSender = d.idSender AND history.compilingYear = d.compilingYear AND history.number = d.number AND history.invStatus in (6,7))
