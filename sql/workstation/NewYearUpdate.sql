DECLARE @idSender smallint
DECLARE @compilingYear smallint
DECLARE @number bigint
DECLARE @invStatus smallint
DECLARE @StatusDate datetime
DECLARE @YEAR smallint
SET @YEAR = YEAR(GETDATE())
DECLARE @CURSOR CURSOR

SET @CURSOR  = CURSOR SCROLL
FOR
SELECT  his.* 
FROM  history his
LEFT JOIN documents doc ON doc.idSender=his.idSender and doc.compilingYear=his.compilingYear and doc.number=his.number
LEFT JOIN #invoicesout inv ON inv.idSender=his.idSender and inv.compilingYear=his.compilingYear and inv.number=his.number
WHERE (inv.compilingYear<>@YEAR) and (inv.pick=1) and (his.invStatus in (8,9)) and (Year(his.StatusDate)=@YEAR) and (Month(doc.docDate)=12)

OPEN @CURSOR

FETCH FIRST FROM @CURSOR INTO @idSender, @compilingYear, @number, @invStatus, @StatusDate

WHILE @@FETCH_STATUS = 0
BEGIN    
   UPDATE history SET compilingYear=@YEAR, number=ISNULL((SELECT MAX(number)+1 as Number FROM history WHERE (idSender = (SELECT idPredpr FROM tbNastrPredpr)) AND (compilingYear = @YEAR)), :StartNumber) WHERE idSender=@idSender and compilingYear=@compilingYear and number=@number
   FETCH NEXT FROM @CURSOR INTO @idSender, @compilingYear, @number, @invStatus, @StatusDate
END
  
CLOSE @CURSOR
