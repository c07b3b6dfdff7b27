-- Host tables of the trade database that the query texts of Sarvik and Tarnum read or write.
-- Declared with SQL Server type names (the data layer takes field types from them); text columns
-- use TSQL_CI, which the connection registers before any statement runs.
-- Unqualified column names that the texts join must stay unique: blankCode and socRound live in
-- PrintCaption only; nameTown only in tbTown; idPlat, UNN, namePredpr, StHoFl only in tbPredpr.

CREATE TABLE tbCountry (
    idCountry   int          NOT NULL PRIMARY KEY,
    KodCountry  varchar(100) COLLATE TSQL_CI NOT NULL CHECK(length(KodCountry) <= 100),
    nameCountry varchar(50)  COLLATE TSQL_CI NULL     CHECK(length(nameCountry) <= 50)
);

CREATE TABLE tbTown (
    idTown   int         NOT NULL PRIMARY KEY,
    nameTown varchar(25) COLLATE TSQL_CI NOT NULL CHECK(length(nameTown) <= 25)
);

CREATE TABLE tbGrPredpr (
    idGrPredpr   int         NOT NULL PRIMARY KEY,
    nameGrPredpr varchar(20) COLLATE TSQL_CI NOT NULL CHECK(length(nameGrPredpr) <= 20)
);

-- Enterprises: the own enterprise, its subdivisions (payer = own enterprise) and counterparties.
-- idPlat NULL means the enterprise is its own payer.
CREATE TABLE tbPredpr (
    idPredpr            smallint     NOT NULL PRIMARY KEY CHECK(idPredpr BETWEEN -32768 AND 32767),
    idPlat              smallint     NULL CHECK(idPlat BETWEEN -32768 AND 32767),
    UNN                 varchar(20)  COLLATE TSQL_CI NULL CHECK(length(UNN) <= 20),
    dopUNN              int          NULL,
    namePredpr          varchar(150) COLLATE TSQL_CI NOT NULL CHECK(length(namePredpr) <= 150),
    StHoFl              varchar(150) COLLATE TSQL_CI NULL CHECK(length(StHoFl) <= 150),
    idTown              int          NULL,
    idCountry           int          NULL,
    idGrPredpr          int          NULL,
    Dogovor             varchar(100) COLLATE TSQL_CI NULL CHECK(length(Dogovor) <= 100),
    idPriznPartn        tinyint      NULL CHECK(idPriznPartn BETWEEN 0 AND 255),
    dependentPerson     bit          NULL,
    residentsOfOffshore bit          NULL,
    bigCompany          bit          NULL
);

-- Exactly one row: the own enterprise.
CREATE TABLE tbNastrPredpr (
    idPredpr smallint NOT NULL PRIMARY KEY CHECK(idPredpr BETWEEN -32768 AND 32767)
);

-- Actions: top-level ones have names that begin with a digit; their children (idDeistPar)
-- are named with "Приход" or "Расход" and carry the operation groups.
CREATE TABLE tbDeist (
    idNameDeist int         NOT NULL PRIMARY KEY,
    NameDeist   varchar(40) COLLATE TSQL_CI NOT NULL CHECK(length(NameDeist) <= 40),
    idDeistPar  int         NULL
);

CREATE TABLE tbGrOper (
    idGrOper       smallint NOT NULL PRIMARY KEY CHECK(idGrOper BETWEEN -32768 AND 32767),
    NameGrOper     char(50) COLLATE TSQL_CI NOT NULL CHECK(length(NameGrOper) <= 50),
    idNameDeist    int      NULL,
    ESCFPriznak    bit      NOT NULL,
    ESCFPriznakBuh bit      NOT NULL,
    ESCFNDS        bit      NULL
);

-- Per-subdivision settings: NameFieldN 'Pr_SchCenPriobr', 'Pr_SrCen', 'Pr_SkidOv'.
CREATE TABLE tbOsnNastr (
    idPredpr   smallint    NOT NULL CHECK(idPredpr BETWEEN -32768 AND 32767),
    NameFieldN varchar(50) COLLATE TSQL_CI NOT NULL CHECK(length(NameFieldN) <= 50),
    TypeFieldN bit         NULL,
    PRIMARY KEY (idPredpr, NameFieldN)
);

-- Print settings per subdivision and partner kind: NameFieldP 'Pr_ONds'.
CREATE TABLE tbPrintNastr (
    idPredpr     smallint    NOT NULL CHECK(idPredpr BETWEEN -32768 AND 32767),
    NameFieldP   varchar(50) COLLATE TSQL_CI NOT NULL CHECK(length(NameFieldP) <= 50),
    idPriznPartn tinyint     NOT NULL CHECK(idPriznPartn BETWEEN 0 AND 255),
    TypeFieldP   bit         NULL,
    PRIMARY KEY (idPredpr, NameFieldP, idPriznPartn)
);

-- Goods groups, subgroups and kinds; Tarnum is the commodity code that Tarnum edits.
CREATE TABLE SprGrup (
    KodGr  tinyint     NOT NULL PRIMARY KEY CHECK(KodGr BETWEEN 0 AND 255),
    NameGr varchar(30) COLLATE TSQL_CI NOT NULL CHECK(length(NameGr) <= 30)
);

CREATE TABLE SprPGrup (
    KodGr   tinyint     NOT NULL CHECK(KodGr BETWEEN 0 AND 255),
    KodPGr  smallint    NOT NULL CHECK(KodPGr BETWEEN -32768 AND 32767),
    NamePGr varchar(30) COLLATE TSQL_CI NOT NULL CHECK(length(NamePGr) <= 30),
    PRIMARY KEY (KodGr, KodPGr)
);

CREATE TABLE SprVid (
    KodGr   tinyint     NOT NULL CHECK(KodGr BETWEEN 0 AND 255),
    KodPGr  smallint    NOT NULL CHECK(KodPGr BETWEEN -32768 AND 32767),
    KodVid  smallint    NOT NULL CHECK(KodVid BETWEEN -32768 AND 32767),
    NameVid varchar(20) COLLATE TSQL_CI NOT NULL CHECK(length(NameVid) <= 20),
    Tarnum  varchar(10) COLLATE TSQL_CI NULL CHECK(length(Tarnum) <= 10),
    PRIMARY KEY (KodGr, KodPGr, KodVid)
);

CREATE TABLE SprTovar (
    PNT        int          NOT NULL PRIMARY KEY,
    NameTov    varchar(150) COLLATE TSQL_CI NOT NULL CHECK(length(NameTov) <= 150),
    KodGr      tinyint      NOT NULL CHECK(KodGr BETWEEN 0 AND 255),
    KodPGr     smallint     NOT NULL CHECK(KodPGr BETWEEN -32768 AND 32767),
    KodVid     smallint     NOT NULL CHECK(KodVid BETWEEN -32768 AND 32767),
    BarKod     varchar(13)  COLLATE TSQL_CI NULL CHECK(length(BarKod) <= 13),
    PriznSyria varchar(50)  COLLATE TSQL_CI NULL CHECK(length(PriznSyria) <= 50),
    KolPor     decimal(6,2) NULL
);

-- Trade documents: VidDoc 1 incoming, 2 outgoing. IdDoc is the identity.
CREATE TABLE DocCaption (
    IdDoc    INTEGER     PRIMARY KEY,
    NumDoc   int         NOT NULL,
    Seria    varchar(10) COLLATE TSQL_CI NULL CHECK(length(Seria) <= 10),
    VidDoc   tinyint     NOT NULL CHECK(VidDoc BETWEEN 0 AND 255),
    DateDoc  datetime    NOT NULL,
    KodSkl   smallint    NOT NULL CHECK(KodSkl BETWEEN -32768 AND 32767),
    IdPredpr smallint    NULL CHECK(IdPredpr BETWEEN -32768 AND 32767),
    idGrOper smallint    NULL CHECK(idGrOper BETWEEN -32768 AND 32767),
    NumOtch  int         NULL
);
CREATE INDEX ixDocCaptionDateDoc ON DocCaption(DateDoc);

-- Print attributes of a trade document, at most one row per document.
CREATE TABLE PrintCaption (
    idDoc     int         NOT NULL PRIMARY KEY,
    blankCode varchar(10) COLLATE TSQL_CI NULL CHECK(length(blankCode) <= 10),
    socRound  bit         NULL
);

CREATE TABLE DocString (
    idStr      INTEGER       PRIMARY KEY,
    IdDoc      int           NOT NULL,
    PNT        int           NULL,
    idPrizLog  tinyint       NULL CHECK(idPrizLog BETWEEN 0 AND 255),
    NameVidTov varchar(150)  COLLATE TSQL_CI NULL CHECK(length(NameVidTov) <= 150),
    CenPriobr  decimal(18,3) NULL,
    CenO       decimal(18,3) NULL,
    CenRoz     decimal(18,3) NULL,
    KolF       decimal(15,5) NULL,
    NDS        decimal(5,2)  NULL,
    SumNDS     decimal(18,3) NULL,
    SumNDSR    decimal(18,3) NULL,
    NacRozn    decimal(7,2)  NULL,
    NalTr      decimal(5,2)  NULL,
    NacObpit   decimal(5,2)  NULL,
    NacOpt     decimal(5,2)  NULL,
    NacPosr    decimal(5,2)  NULL,
    SkidPokup  decimal(5,2)  NULL,
    SkidOv     decimal(5,2)  NULL,
    KolOv      decimal(13,5) NULL,
    usl        decimal(6,2)  NULL,
    NalProd    decimal(6,2)  NULL,
    PrRazl     char(1)       COLLATE TSQL_CI NULL CHECK(length(PrRazl) <= 1),
    PrLogBKS   tinyint       NULL CHECK(PrLogBKS BETWEEN 0 AND 255),
    NalAkc     decimal(5,2)  NULL
);
CREATE INDEX ixDocStringIdDoc ON DocString(IdDoc);
