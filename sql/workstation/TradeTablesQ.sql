SELECT OBJECT_ID(N'[dbo].[tbNastrPredpr]') AS own, OBJECT_ID(N'[dbo].[tbTovOt]') AS accounting
