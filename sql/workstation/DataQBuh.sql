--9 - приход, 10 - расход

SET DATEFORMAT DMY

SELECT doppick = CAST((CASE  DC.IdTipDoc WHEN 9 THEN 0 ELSE NULL END) as bit),
DC.IdDoc, DC.NumDocTov as NumDoc, 
(case when IsNumeric(DC.NumDocTov)=1 then  RIGHT('0000000' + DC.NumDocTov , 7) else DC.NumDocTov end) as NumDocWithZeros,
--RIGHT('0000000' + CAST(DC.NumDocTov AS varchar), 7) as NumDocWithZeros, 
DC.Seria, DC.IdTipDoc as VidDoc, DC.DateDoc,
 tbPlat.Dogovor, Ot.IdPredprOb as KodSkl, tbSkl.namePredpr as nameSkl, DC.IdPredprPar as IdPredpr, tbPlat.namePredpr,
tbGrP.nameGrPredpr, ISNULL(tbPredpr.idPlat, tbPredpr.idPredpr) as idPlat, tbPlat.UNN, tbGrOper.idGrOper, tbGrOper.nameGrOper,
tbON_SchCenPriobr.TypeFieldN as Pr_SchCenPriobr, 
--Pr_ONds=(case when Buh.dbo.qelGetPrUch(Ot.IdTovOt)=1 then Cast(0 as bit) else Cast(1 as bit) end),
Pr_ONds= (case when tbGrOper.ESCFNDS is not null  then  tbGrOper.ESCFNDS  else   
                       (case when Buh.dbo.qelGetPrUch(Ot.IdTovOt)=1 then Cast(0 as bit) else Cast(1 as bit) end) end),
Buh.dbo.qelGetPrUch(Ot.IdTovOt) as Pr_SrCen,
CAST(ISNULL(tbON_SkidOv.TypeFieldN,0) as bit) as Pr_SkidOv,
(SELECT KodCountry FROM tbCountry WHERE idCountry = tbPlat.idCountry) AS ReCountryCode,
blankCode, socRound

FROM Buh..tbTovOt  DC
INNER JOIN Buh..tbTovOtSh  Ot on DC.IdTovOt=Ot.IdTovOt
 LEFT JOIN tbPredpr  ON tbPredpr.IdPredpr = DC.idPredprPar 
LEFT JOIN tbPredpr tbPlat ON tbPlat.idPredpr = ISNULL(tbPredpr.idPlat, tbPredpr.idPredpr)
LEFT JOIN tbGrOper  ON tbGrOper.idGrOper = DC.idGrOper

LEFT JOIN
(SELECT idSender, compilingYear, number, docNumber, VidDoc, KodSkl, idPredpr FROM documents
WHERE not exists (SELECT invStatus FROM history WHERE history.idSender=documents.idSender AND history.compilingYear = documents.compilingYear AND history.number = documents.number AND history.invStatus in (6,7))) esf

-- ON esf.VidDoc = DC.IdTipDoc 
 ON esf.VidDoc in ( DC.IdTipDoc,DC.IdTipDoc-8)    --05.03.2020

AND RIGHT('0000000000'+esf.docNumber,10) = RIGHT('0000000000' + DC.NumDocTov , 10) 
AND esf.KodSkl = Ot.IdPredprOb AND esf.idPredpr = DC.idPredprPar
LEFT JOIN invoices  ON invoices.idSender = esf.idSender AND invoices.compilingYear = esf.compilingYear AND invoices.number = esf.number

LEFT JOIN tbPredpr tbSkl ON tbSkl.idPredpr = Ot.IdPredprOb
LEFT JOIN tbGrPredpr tbGrP ON tbGrP.idGrPredpr = tbSkl.idGrPredpr

LEFT JOIN tbOsnNastr tbON_SchCenPriobr ON tbON_SchCenPriobr.idPredpr = Ot.IdPredprOb AND tbON_SchCenPriobr.NameFieldN = 'Pr_SchCenPriobr'
LEFT JOIN tbOsnNastr tbON_SkidOv ON tbON_SkidOv.idPredpr =Ot.IdPredprOb AND tbON_SkidOv.NameFieldN = 'Pr_SkidOv'

WHERE DC.DateDoc BETWEEN :First AND :Second 
--and Ot.IdPredprOb not in (Select Distinct KodSkl from MainDataBase..DocCaption)
AND ISNULL(tbPredpr.idPlat, tbPredpr.idPredpr) <> :idPlat  AND invoices.idSender is null 
AND EXISTS (SELECT idStr FROM BUH..tbDocTovOt  tbDocTovOt WHERE idDoc=DC.idDoc 
 AND NOT ( tbDocTovOt.KodGr  in (99,93) AND tbDocTovOt.NDS=0)) AND (DC.idGrOper in (Select idGrOper from tbGroper where ESCFPriznakBuh=1))
--НЕ СТИРАТЬ1
--НЕ СТИРАТЬ2
