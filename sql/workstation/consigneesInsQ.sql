DECLARE @idSender smallint,
                @compilingYear smallint,
                @number bigint,
                @idPredpr int

SET @idSender = :idSender
SET @compilingYear = :compilingYear
SET @number = :number
SET @idPredpr = :idPredpr

IF NOT EXISTS(SELECT idPredpr FROM consignees WHERE idSender=@idSender AND compilingYear=@compilingYear AND number=@number AND idPredpr=@idPredpr)
  INSERT INTO consignees(idSender, compilingYear, number, idPredpr)
  VALUES (@idSender, @compilingYear, @number, @idPredpr)
