DECLARE @YEAR smallint
SET @YEAR = YEAR(GETDATE())

SELECT ISNULL(esf.number, (SELECT ISNULL(MAX(number)+1,:startNum) FROM history WHERE idSender = :idPlat AND compilingYear = @YEAR)) as number, ISNULL(compilingYear, @YEAR) as compilingYear
FROM DocCaption DC LEFT JOIN
(SELECT documents.compilingYear, documents.number, documents.docNumber, documents.VidDoc, consignors.idPredpr as KodSkl, consignees.idPredpr
 FROM documents
 LEFT JOIN consignors ON consignors.idSender = documents.idSender AND consignors.compilingYear = documents.compilingYear AND consignors.number = documents.number
 LEFT JOIN consignees ON consignees.idSender = documents.idSender AND consignees.compilingYear = documents.compilingYear AND consignees.number = documents.number 
 WHERE not exists (SELECT invStatus FROM history WHERE history.idSender=documents.idSender AND history.compilingYear = documents.compilingYear AND history.number = documents.number AND history.invStatus in (6,7) ) ) esf
 ON esf.VidDoc = DC.VidDoc AND RIGHT('000'+esf.docNumber,10) = RIGHT('0000000000' + CAST(DC.NumDoc AS varchar), 10) AND esf.KodSkl = DC.KodSkl AND esf.idPredpr = DC.idPredpr
WHERE DC.idDoc = :idDoc
