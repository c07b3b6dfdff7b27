INSERT INTO #invoicesbuh
VALUES(:pick, :doppick, :IdDoc, :NumDoc, :NumDocWithZeros, :Seria, :blankCode, :VidDoc, :DateDoc, :Dogovor, :KodSkl, :nameSkl, :IdPredpr, :namePredpr, :nameGrPredpr, :idPlat,
:UNN, :idGrOper, :nameGrOper, :Pr_SchCenPriobr, :Pr_ONds, :Pr_SrCen, :Pr_SkidOv, :ReCountryCode, :totalCost, :totalVat, :totalExcise, :totalCostVat)
