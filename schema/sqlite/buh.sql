-- The accounting database, a file of its own attached to the trade database's connection as
-- schema Buh. blankCode and socRound live in tbTovOtSh only (the document query joins all three
-- tables and names them unqualified). The connection registers qelGetPrUch(IdTovOt), which
-- returns ifnull(PrUch, 0) of the report header.

-- Report headers: the subdivision whose goods report holds the documents.
CREATE TABLE tbTovOtSh (
    IdTovOt    int         NOT NULL PRIMARY KEY,
    IdPredprOb int         NOT NULL,
    blankCode  varchar(10) COLLATE TSQL_CI NULL CHECK(length(blankCode) <= 10),
    socRound   bit         NULL,
    PrUch      bit         NULL
);

-- Accounting documents: IdTipDoc 9 incoming ("приход"), 10 outgoing ("расход").
CREATE TABLE tbTovOt (
    IdDoc       INTEGER     PRIMARY KEY,
    IdTovOt     int         NOT NULL,
    NumDocTov   varchar(10) COLLATE TSQL_CI NOT NULL CHECK(length(NumDocTov) <= 10),
    Seria       varchar(10) COLLATE TSQL_CI NULL CHECK(length(Seria) <= 10),
    IdTipDoc    tinyint     NOT NULL CHECK(IdTipDoc BETWEEN 0 AND 255),
    DateDoc     datetime    NOT NULL,
    IdPredprPar int         NULL,
    idGrOper    smallint    NULL CHECK(idGrOper BETWEEN -32768 AND 32767)
);
CREATE INDEX ixTovOtDateDoc ON tbTovOt(DateDoc);
CREATE INDEX ixTovOtIdTovOt ON tbTovOt(IdTovOt);

-- Document lines; KodGr, KodPGr and KodVid are the line's own goods kind.
CREATE TABLE tbDocTovOt (
    idStr      INTEGER       PRIMARY KEY,
    IdDoc      int           NOT NULL,
    PNT        int           NULL,
    idPrizLog  tinyint       NULL CHECK(idPrizLog BETWEEN 0 AND 255),
    KodGr      tinyint       NULL CHECK(KodGr BETWEEN 0 AND 255),
    KodPGr     smallint      NULL CHECK(KodPGr BETWEEN -32768 AND 32767),
    KodVid     smallint      NULL CHECK(KodVid BETWEEN -32768 AND 32767),
    NameTov    varchar(150)  COLLATE TSQL_CI NULL CHECK(length(NameTov) <= 150),
    CenPriobr  decimal(18,3) NULL,
    CenO       decimal(18,3) NULL,
    CenRoz     decimal(18,3) NULL,
    KolF       decimal(15,5) NULL,
    NDS        decimal(5,2)  NULL,
    SumNDS     decimal(18,2) NULL,
    SumNDSR    decimal(18,2) NULL,
    NacRozn    decimal(7,2)  NULL,
    NalTr      decimal(5,2)  NULL,
    NacObpit   decimal(5,2)  NULL,
    NacOpt     decimal(5,2)  NULL,
    NacPosr    decimal(5,2)  NULL,
    SkidPokup  decimal(5,2)  NULL,
    SkidOv     decimal(5,2)  NULL,
    KolOv      decimal(13,5) NULL,
    usl        decimal(5,2)  NULL,
    NalProd    decimal(5,2)  NULL,
    PriznSyria varchar(50)   COLLATE TSQL_CI NULL CHECK(length(PriznSyria) <= 50),
    PrLogBKS   tinyint       NULL CHECK(PrLogBKS BETWEEN 0 AND 255),
    NalAkc     decimal(5,2)  NULL,
    idColor    tinyint       NULL CHECK(idColor BETWEEN 0 AND 255)
);
CREATE INDEX ixDocTovOtIdDoc ON tbDocTovOt(IdDoc);
