if object_id('Tempdb..#invoicesbuh','U') is not NULL
drop table #invoicesbuh

CREATE TABLE #invoicesbuh
(
pick bit null,
doppick bit null,
IdDoc int not null,
NumDoc varchar(10) not null,
NumDocWithZeros varchar(10) not null,
Seria varchar(10) null,
blankCode varchar(10) null,
VidDoc tinyint not null,
DateDoc datetime not null,
dogovor varchar(100) null,
KodSkl smallint not null,
nameSkl varchar(150) not null,
IdPredpr int not null,
namePredpr varchar(150) not null,
nameGrPredpr varchar(20) null,
idPlat int not null,
UNN varchar(20) null,
idGrOper int not null,
nameGrOper varchar(50) not null,
Pr_SchCenPriobr bit null,
Pr_ONds bit null,
Pr_SrCen bit null,
Pr_SkidOv bit null,
ReCountryCode varchar(10) not null,
totalCost decimal(18,2),
totalVat decimal(18,2),
totalExcise decimal(18,2),
totalCostVat decimal(18,2)
)
