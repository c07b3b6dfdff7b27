SET DATEFORMAT DMY

SELECT doppick = CAST((CASE  DC.VidDoc WHEN 1 THEN 0 ELSE NULL END) as bit),
DC.IdDoc, DC.NumDoc, RIGHT('0000000' + CAST(DC.NumDoc AS varchar), 7) as NumDocWithZeros, DC.Seria, DC.VidDoc, DC.DateDoc, tbPlat.Dogovor, DC.KodSkl, tbSkl.namePredpr as nameSkl, DC.IdPredpr, tbPlat.namePredpr,
tbGrP.nameGrPredpr, ISNULL(tbPredpr.idPlat, tbPredpr.idPredpr) as idPlat, tbPlat.UNN, tbGrOper.idGrOper, tbGrOper.nameGrOper,
tbON_SchCenPriobr.TypeFieldN as Pr_SchCenPriobr, CAST(ISNULL(tbPN_ONds.TypeFieldP,0)  as bit) as Pr_ONds, tbON_SrCen.TypeFieldN as Pr_SrCen, CAST(ISNULL(tbON_SkidOv.TypeFieldN,0) as bit) as Pr_SkidOv,
(SELECT KodCountry FROM tbCountry WHERE idCountry = tbPlat.idCountry) AS ReCountryCode,
blankCode, socRound

FROM DocCaption DC 
LEFT JOIN tbPredpr ON tbPredpr.IdPredpr = DC.idPredpr 
LEFT JOIN tbPredpr tbPlat ON tbPlat.idPredpr = ISNULL(tbPredpr.idPlat, tbPredpr.idPredpr)
LEFT JOIN tbGrOper ON tbGrOper.idGrOper = DC.idGrOper

LEFT JOIN
(SELECT idSender, compilingYear, number, docNumber, VidDoc, KodSkl, idPredpr FROM documents
WHERE not exists (SELECT invStatus FROM history WHERE history.idSender=documents.idSender AND history.compilingYear = documents.compilingYear AND history.number = documents.number AND history.invStatus in (6,7))) esf

-- ON esf.VidDoc = DC.VidDoc 
 ON  esf.VidDoc  in (DC.VidDoc, DC.VidDoc+8)    --05.03.2020

AND RIGHT('0000000000'+esf.docNumber,10) = RIGHT('0000000000' + CAST(DC.NumDoc AS varchar), 10) AND esf.KodSkl = DC.KodSkl AND esf.idPredpr = DC.idPredpr
LEFT JOIN invoices ON invoices.idSender = esf.idSender AND invoices.compilingYear = esf.compilingYear AND invoices.number = esf.number

LEFT JOIN tbPredpr tbSkl ON tbSkl.idPredpr = DC.KodSkl 
LEFT JOIN tbGrPredpr tbGrP ON tbGrP.idGrPredpr = tbSkl.idGrPredpr
LEFT JOIN PrintCaption PC ON PC.idDoc = DC.idDoc
LEFT JOIN tbOsnNastr tbON_SchCenPriobr ON tbON_SchCenPriobr.idPredpr = DC.KodSkl AND tbON_SchCenPriobr.NameFieldN = 'Pr_SchCenPriobr'
LEFT JOIN tbOsnNastr tbON_SrCen ON tbON_SrCen.idPredpr = DC.KodSkl AND tbON_SrCen.NameFieldN = 'Pr_SrCen'
LEFT JOIN tbOsnNastr tbON_SkidOv ON tbON_SkidOv.idPredpr = DC.KodSkl AND tbON_SkidOv.NameFieldN = 'Pr_SkidOv'
LEFT JOIN tbPrintNastr tbPN_ONds ON tbPN_ONds.idPredpr = DC.KodSkl AND tbPN_ONds.NameFieldP = 'Pr_ONds' AND tbPN_ONds.idPriznPartn = tbPredpr.idPriznPartn
WHERE (DC.DateDoc BETWEEN :First AND :Second) AND (ISNULL(tbPredpr.idPlat, tbPredpr.idPredpr) <> :idPlat)  AND (invoices.idSender is null) 
            AND EXISTS (SELECT idStr FROM DocString WHERE idDoc=DC.idDoc AND NOT ((SELECT KodGr FROM sprTovar WHERE PNT=DocString.PNT) in (99,93) AND DocString.NDS=0)) 
            AND (DC.idGrOper in (Select idGrOper from tbGroper where ESCFPriznak=1))
--НЕ СТИРАТЬ1
--НЕ СТИРАТЬ2
--НЕ СТИРАТЬ3
