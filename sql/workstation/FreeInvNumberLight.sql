--DECLARE @YEAR smallint
--SET @YEAR = YEAR(GETDATE())

SELECT MAX(number)+1 as Number FROM history WHERE idSender = :idPlat AND compilingYear = :Year
