UPDATE documents SET blankCode = :blankCode, Seria = :Seria, code=:code, docDate=:docDate
WHERE idSender = :idSender and compilingYear = :compilingYear and number = :number and docNumber = :docNumber and VidDoc = :VidDoc and ISNULL(KodSkl,0) = ISNULL(:KodSkl,0) and ISNULL(idPredpr,0) = ISNULL(:idPredpr,0)
