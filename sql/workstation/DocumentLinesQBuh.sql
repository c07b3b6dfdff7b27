DECLARE @Pr_SrCen bit,@ESCFNds bit,@IdDoc int,@Pr_ONDS bit

SET @IdDoc= :IdDoc
SET @Pr_SrCen= :Pr_SrCen
SET  @Pr_ONDS= :Pr_ONDS

SELECT tbDocTovOt.idPrizLog, tbDocTovOt.PNT, tbDocTovOt.NameTov as NameVidTov, tbDocTovOt.CenPriobr, tbDocTovOt.CenO, tbDocTovOt.CenRoz, tbDocTovOt.KolF,
ISNULL(tbDocTovOt.NDS,0) as NDS,
ISNULL((
CASE tbTovOt.IdTipDoc WHEN 9 THEN
   CASE @Pr_SrCen WHEN 1 THEN
      CASE WHEN tbDocTovOt.idPrizLog = 6 OR tbDocTovOt.idPrizLog = 41  THEN 
         tbDocTovOt.SumNDS
      ELSE 
     CASE @Pr_ONDS when 1 THEN
       tbDocTovOt.SumNDS
        ELSE
         tbDocTovOt.SumNDSR 
       END
--         tbDocTovOt.SumNDSR 
      END
   ELSE  
      tbDocTovOt.SumNDS  
   END
ELSE  ---10
   CASE @Pr_SrCen WHEN 1 THEN
     CASE @Pr_ONDS when 1 THEN
      tbDocTovOt.SumNDS
       ELSE
      tbDocTovOt.SumNDSR
     END
   ELSE
      CASE @Pr_ONDS when 1 THEN
      tbDocTovOt.SumNDS
       ELSE
      tbDocTovOt.SumNDSR
     END
 --    tbDocTovOt.SumNDS
   END      
END),0) AS SumNDS, 
tbDocTovOt.SumNDS as SumNDS2,
tbDocTovOt.NacRozn,
tbDocTovOt.NalTr, tbDocTovOt.NacObpit, tbDocTovOt.NacOpt,tbDocTovOt.NacPosr, tbDocTovOt.SkidPokup, tbDocTovOt.SkidOv, ISNULL(tbDocTovOt.KolOv, 0) as KolOv, SprTovar.BarKod,
SprVid.Tarnum, tbDocTovOt.usl, tbDocTovOt.KodGr, tbDocTovOt.PriznSyria, '' as PrRazl, tbDocTovOt.NalProd,0 as KolPor, tbDocTovOt.PrLogBKS,
  Round(ISNULL(tbDocTovOt.NalAkc,0) * tbDocTovOt.KolF,2) as SumExcise, ISNULL(tbDocTovOt.idColor,0) as idColor
FROM Buh..tbDocTovOt tbDocTovOt
LEFT JOIN SprTovar  ON SprTovar.PNT = tbDocTovOt.PNT
LEFT JOIN SprVid  ON SprVid.KodVid = tbDocTovOt.KodVid AND SprVid.KodPGr = tbDocTovOt.KodPGr AND SprVid.KodGr = tbDocTovOt.KodGr
LEFT JOIN Buh..tbTovOt  tbTovOt ON tbTovOt.IdDoc=tbDocTovOt.IdDoc
WHERE tbDocTovOt.IdDoc = @idDoc
--НЕ СТИРАТЬ
