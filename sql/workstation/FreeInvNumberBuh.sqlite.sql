-- FreeInvNumberBuh as SQLite plans it well; see FreeInvNumber.sqlite.sql.
DECLARE @YEAR smallint
SET @YEAR = YEAR(GETDATE())

SELECT esf.number, esf.compilingYear
FROM Buh..tbTovOt DC
INNER JOIN Buh..tbTovOtSh  Ot on DC.IdTovOt=Ot.IdTovOt
INNER JOIN documents esf ON esf.VidDoc = DC.IdTipDoc AND RIGHT('0000000000'+esf.docNumber,10) = RIGHT('0000000000' + DC.NumDocTov , 10)
INNER JOIN consignors ON consignors.idSender = esf.idSender AND consignors.compilingYear = esf.compilingYear AND consignors.number = esf.number AND consignors.idPredpr = Ot.IdPredprOb
INNER JOIN consignees ON consignees.idSender = esf.idSender AND consignees.compilingYear = esf.compilingYear AND consignees.number = esf.number AND consignees.idPredpr = DC.idPredprPar
WHERE DC.idDoc = :idDoc
 AND not exists (SELECT invStatus FROM history WHERE history.idSender=esf.idSender AND history.compilingYear = esf.compilingYear AND history.number = esf.number AND history.invStatus in (6,7) )
UNION ALL
SELECT (SELECT ISNULL(MAX(number)+1,:startNum) FROM history WHERE idSender = :idPlat AND compilingYear = @YEAR) as number, @YEAR as compilingYear
FROM Buh..tbTovOt DC
INNER JOIN Buh..tbTovOtSh  Ot on DC.IdTovOt=Ot.IdTovOt
WHERE DC.idDoc = :idDoc
 AND not exists (SELECT esf.number FROM documents esf
 INNER JOIN consignors ON consignors.idSender = esf.idSender AND consignors.compilingYear = esf.compilingYear AND consignors.number = esf.number AND consignors.idPredpr = Ot.IdPredprOb
 INNER JOIN consignees ON consignees.idSender = esf.idSender AND consignees.compilingYear = esf.compilingYear AND consignees.number = esf.number AND consignees.idPredpr = DC.idPredprPar
 WHERE esf.VidDoc = DC.IdTipDoc AND RIGHT('0000000000'+esf.docNumber,10) = RIGHT('0000000000' + DC.NumDocTov , 10)
  AND not exists (SELECT invStatus FROM history WHERE history.idSender=esf.idSender AND history.compilingYear = esf.compilingYear AND history.number = esf.number AND history.invStatus in (6,7) ) )
