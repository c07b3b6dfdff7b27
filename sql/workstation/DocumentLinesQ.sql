DECLARE @Pr_SrCen bit
SET @Pr_SrCen=:Pr_SrCen

SELECT DocString.idPrizLog, DocString.PNT, DocString.NameVidTov, DocString.CenPriobr, DocString.CenO, DocString.CenRoz, DocString.KolF,
ISNULL(DocString.NDS,0) as NDS,
ISNULL((
CASE DocCaption.VidDoc WHEN 1 THEN
   CASE @Pr_SrCen WHEN 1 THEN
      CASE WHEN DocString.idPrizLog = 6 OR DocString.idPrizLog = 41  THEN 
         DocString.SumNDS
      ELSE 
         DocString.SumNDSR 
      END
   ELSE  
      DocString.SumNDS  
   END
ELSE
   CASE @Pr_SrCen WHEN 1 THEN
      DocString.SumNDSR
   ELSE
      DocString.SumNDS
   END      
END),0) AS SumNDS, 
DocString.SumNDS as SumNDS2,
DocString.NacRozn,
DocString.NalTr, DocString.NacObpit, DocString.NacOpt,DocString.NacPosr, DocString.SkidPokup, DocString.SkidOv, ISNULL(DocString.KolOv, 0) as KolOv, SprTovar.BarKod,
SprVid.Tarnum, DocString.usl, SprTovar.KodGr, SprTovar.PriznSyria, DocString.PrRazl, DocString.NalProd, SprTovar.KolPor, DocString.PrLogBKS,  Round(ISNULL(DocString.NalAkc,0) * DocString.KolF,2) as SumExcise
FROM DocString
LEFT JOIN SprTovar ON SprTovar.PNT = DocString.PNT
LEFT JOIN SprVid ON SprVid.KodVid = SprTovar.KodVid AND SprVid.KodPGr = SprTovar.KodPGr AND SprVid.KodGr = SprTovar.KodGr
LEFT JOIN DocCaption ON DocCaption.IdDoc=DocString.IdDoc
WHERE DocString.IdDoc = :idDoc
--НЕ СТИРАТЬ
