if exists (SELECT * FROM syscolumns WHERE (name = 'ESCFPrizn') AND (id = OBJECT_ID(N'[dbo].[tbGrOper]')))
EXEC sp_rename '[dbo].[tbGrOper].[ESCFPrizn]', 'ESCFPriznak', 'COLUMN';

if not exists (SELECT * FROM syscolumns WHERE (name = 'StatusDate') AND (id = OBJECT_ID(N'[dbo].[history]')))
ALTER TABLE history ADD StatusDate datetime NULL
