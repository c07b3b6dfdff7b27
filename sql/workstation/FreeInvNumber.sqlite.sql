-- FreeInvNumber as SQLite plans it well. SQLite cannot join a derived table that is itself
-- a join into the right side of a LEFT JOIN without materialising it whole (every stored
-- document, per call). The same rows: the conditions on consignors and consignees reject a
-- missing row, so their joins are inner; without a match the one row of the next number.
DECLARE @YEAR smallint
SET @YEAR = YEAR(GETDATE())

SELECT esf.number, esf.compilingYear
FROM DocCaption DC
INNER JOIN documents esf ON esf.VidDoc = DC.VidDoc AND RIGHT('000'+esf.docNumber,10) = RIGHT('0000000000' + CAST(DC.NumDoc AS varchar), 10)
INNER JOIN consignors ON consignors.idSender = esf.idSender AND consignors.compilingYear = esf.compilingYear AND consignors.number = esf.number AND consignors.idPredpr = DC.KodSkl
INNER JOIN consignees ON consignees.idSender = esf.idSender AND consignees.compilingYear = esf.compilingYear AND consignees.number = esf.number AND consignees.idPredpr = DC.idPredpr
WHERE DC.idDoc = :idDoc
 AND not exists (SELECT invStatus FROM history WHERE history.idSender=esf.idSender AND history.compilingYear = esf.compilingYear AND history.number = esf.number AND history.invStatus in (6,7) )
UNION ALL
SELECT (SELECT ISNULL(MAX(number)+1,:startNum) FROM history WHERE idSender = :idPlat AND compilingYear = @YEAR) as number, @YEAR as compilingYear
FROM DocCaption DC
WHERE DC.idDoc = :idDoc
 AND not exists (SELECT esf.number FROM documents esf
 INNER JOIN consignors ON consignors.idSender = esf.idSender AND consignors.compilingYear = esf.compilingYear AND consignors.number = esf.number AND consignors.idPredpr = DC.KodSkl
 INNER JOIN consignees ON consignees.idSender = esf.idSender AND consignees.compilingYear = esf.compilingYear AND consignees.number = esf.number AND consignees.idPredpr = DC.idPredpr
 WHERE esf.VidDoc = DC.VidDoc AND RIGHT('000'+esf.docNumber,10) = RIGHT('0000000000' + CAST(DC.NumDoc AS varchar), 10)
  AND not exists (SELECT invStatus FROM history WHERE history.idSender=esf.idSender AND history.compilingYear = esf.compilingYear AND history.number = esf.number AND history.invStatus in (6,7) ) )
