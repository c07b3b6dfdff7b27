INSERT INTO documents(idSender, compilingYear, number, code, docDate, blankCode, seria, docNumber, VidDoc, KodSkl, idPredpr, refund)
VALUES (:idSender, :compilingYear, :number, :code, :docDate, :blankCode, :seria, :docNumber, :VidDoc, :KodSkl, :idPredpr, :refund)
