-- The workstation's own tables in the host's trade database on SQL Server, with the two
-- triggers it relies on and the lookup rows. Safe to run again: existing objects are kept,
-- the triggers are recreated, missing lookup rows are added.
-- Text columns take the database's collation (case-insensitive, e.g. Cyrillic_General_CI_AS).

SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO

IF OBJECT_ID(N'dbo.invoices', N'U') IS NULL
CREATE TABLE dbo.invoices (
    idSender         smallint      NOT NULL,
    compilingYear    smallint      NOT NULL,
    number           bigint        NOT NULL,
    documentType     tinyint       NOT NULL,
    dateTransaction  datetime      NULL,
    idProvider       int           NOT NULL,
    providerStatus   tinyint       NOT NULL,
    specialDealGoods bit           NOT NULL,
    principalId      smallint      NULL,
    principalYear    smallint      NULL,
    principalNumber  bigint        NULL,
    principalDate    datetime      NULL,
    pDeclaration     varchar(25)   NULL,
    dateRelease      datetime      NULL,
    dateActualExport datetime      NULL,
    pTaxesNumber     varchar(25)   NULL,
    pTaxesDate       datetime      NULL,
    idRecipient      int           NOT NULL,
    recipientStatus  tinyint       NOT NULL,
    rDeclaration     varchar(25)   NULL,
    rTaxesNumber     varchar(25)   NULL,
    rTaxesDate       datetime      NULL,
    dateImport       datetime      NULL,
    contractNumber   varchar(20)   NULL,
    contractDate     datetime      NULL,
    description      varchar(512)  NULL,
    totalCostVat     decimal(18,3) NOT NULL,
    totalExcise      decimal(18,3) NOT NULL,
    totalVat         decimal(18,3) NOT NULL,
    totalCost        decimal(18,3) NOT NULL,
    completed        bit           NULL,
    invoice          varchar(25)   NULL,
    vendorId         smallint      NULL,
    vendorYear       smallint      NULL,
    vendorNumber     bigint        NULL,
    vendorDate       datetime      NULL,
    CONSTRAINT PK_invoices PRIMARY KEY (idSender, compilingYear, number)
)
GO

-- The period lists (the invoice list, statistics, status files, printing, the search of an
-- original) reach the invoices of their period by its dates, however many are stored: by the
-- sender and the date where the text names the sender, else by the date. The clean-up of
-- unfinished invoices reaches those alone.
IF NOT EXISTS (SELECT * FROM sys.indexes WHERE name = N'IX_invoices_period' AND object_id = OBJECT_ID(N'dbo.invoices'))
    CREATE INDEX IX_invoices_period ON dbo.invoices(dateTransaction)
GO
IF NOT EXISTS (SELECT * FROM sys.indexes WHERE name = N'IX_invoices_sender_period' AND object_id = OBJECT_ID(N'dbo.invoices'))
    CREATE INDEX IX_invoices_sender_period ON dbo.invoices(idSender, dateTransaction)
GO
IF NOT EXISTS (SELECT * FROM sys.indexes WHERE name = N'IX_invoices_incomplete' AND object_id = OBJECT_ID(N'dbo.invoices'))
    CREATE INDEX IX_invoices_incomplete ON dbo.invoices(completed) WHERE completed IS NULL
GO

IF OBJECT_ID(N'dbo.roster', N'U') IS NULL
CREATE TABLE dbo.roster (
    idStr         int IDENTITY(1,1) NOT NULL CONSTRAINT PK_roster PRIMARY KEY,
    idSender      smallint      NOT NULL,
    compilingYear smallint      NOT NULL,
    number        bigint        NOT NULL,
    pnt           int           NULL,
    itemNumber    int           NULL,
    [name]        varchar(512)  NOT NULL,
    code          varchar(10)   NULL,
    code_oced     varchar(5)    NULL,
    units         smallint      NULL,
    [count]       decimal(18,4) NULL,
    price         decimal(18,3) NULL,
    cost          decimal(18,3) NOT NULL,
    summaExcise   decimal(18,3) NULL,
    rate          decimal(6,4)  NULL,
    idRateType    tinyint       NULL,
    summaVat      decimal(18,3) NOT NULL,
    costVat       decimal(18,3) NOT NULL
)
GO
IF NOT EXISTS (SELECT * FROM sys.indexes WHERE name = N'IX_roster_invoice' AND object_id = OBJECT_ID(N'dbo.roster'))
    CREATE INDEX IX_roster_invoice ON dbo.roster(idSender, compilingYear, number)
GO

IF OBJECT_ID(N'dbo.descriptions', N'U') IS NULL
CREATE TABLE dbo.descriptions (
    idDesc tinyint NOT NULL,
    idStr  int     NOT NULL
)
GO
IF NOT EXISTS (SELECT * FROM sys.indexes WHERE name = N'IX_descriptions_idStr' AND object_id = OBJECT_ID(N'dbo.descriptions'))
    CREATE INDEX IX_descriptions_idStr ON dbo.descriptions(idStr)
GO

IF OBJECT_ID(N'dbo.consignors', N'U') IS NULL
CREATE TABLE dbo.consignors (
    idSender      smallint NOT NULL,
    compilingYear smallint NOT NULL,
    number        bigint   NOT NULL,
    idPredpr      int      NOT NULL,
    CONSTRAINT PK_consignors PRIMARY KEY (idSender, compilingYear, number, idPredpr)
)
GO

IF OBJECT_ID(N'dbo.consignees', N'U') IS NULL
CREATE TABLE dbo.consignees (
    idSender      smallint NOT NULL,
    compilingYear smallint NOT NULL,
    number        bigint   NOT NULL,
    idPredpr      int      NOT NULL,
    CONSTRAINT PK_consignees PRIMARY KEY (idSender, compilingYear, number, idPredpr)
)
GO

IF OBJECT_ID(N'dbo.documents', N'U') IS NULL
CREATE TABLE dbo.documents (
    idSender        smallint    NOT NULL,
    compilingYear   smallint    NOT NULL,
    number          bigint      NOT NULL,
    code            int         NOT NULL,
    docDate         datetime    NOT NULL,
    blankCode       varchar(50) NULL,
    seria           varchar(25) NULL,
    docNumber       varchar(50) NOT NULL,
    VidDoc          tinyint     NOT NULL,
    KodSkl          int         NULL,
    idPredpr        int         NULL,
    refund          bit         NOT NULL,
    additionalValue varchar(30) NULL
)
GO
-- The row's identity: the documents dialog edits and deletes exactly the row it shows.
-- Added to a table of an earlier installation as well.
IF COL_LENGTH(N'dbo.documents', N'idDocument') IS NULL
    ALTER TABLE dbo.documents ADD idDocument int IDENTITY(1,1) NOT NULL
        CONSTRAINT PK_documents PRIMARY KEY NONCLUSTERED
GO
IF NOT EXISTS (SELECT * FROM sys.indexes WHERE name = N'IX_documents_invoice' AND object_id = OBJECT_ID(N'dbo.documents'))
    CREATE INDEX IX_documents_invoice ON dbo.documents(idSender, compilingYear, number)
GO
-- The document lists, the check before preparation and the numbering find a document's
-- invoice by its number padded as their texts pad it, kind, subdivision and counterparty: a
-- few index steps however many invoices are stored. The optimizer matches the texts'
-- RIGHT(...) expressions to these computed columns (indexes on computed columns need the
-- ANSI settings that ODBC connections have by default).
IF COL_LENGTH(N'dbo.documents', N'docNumber10') IS NULL
    ALTER TABLE dbo.documents ADD docNumber10 AS RIGHT('0000000000'+docNumber,10) PERSISTED
GO
IF COL_LENGTH(N'dbo.documents', N'docNumber3') IS NULL
    ALTER TABLE dbo.documents ADD docNumber3 AS RIGHT('000'+docNumber,10) PERSISTED
GO
IF EXISTS (SELECT * FROM sys.indexes WHERE name = N'IX_documents_match' AND object_id = OBJECT_ID(N'dbo.documents'))
    DROP INDEX IX_documents_match ON dbo.documents
GO
IF NOT EXISTS (SELECT * FROM sys.indexes WHERE name = N'IX_documents_number' AND object_id = OBJECT_ID(N'dbo.documents'))
    CREATE INDEX IX_documents_number ON dbo.documents(docNumber10, VidDoc, KodSkl, idPredpr)
GO
IF NOT EXISTS (SELECT * FROM sys.indexes WHERE name = N'IX_documents_number3' AND object_id = OBJECT_ID(N'dbo.documents'))
    CREATE INDEX IX_documents_number3 ON dbo.documents(docNumber3, VidDoc)
GO
-- The period lists reach a period's documents by their dates (see the invoices' indexes).
IF NOT EXISTS (SELECT * FROM sys.indexes WHERE name = N'IX_documents_period' AND object_id = OBJECT_ID(N'dbo.documents'))
    CREATE INDEX IX_documents_period ON dbo.documents(docDate)
        INCLUDE (idSender, compilingYear, number, VidDoc, docNumber)
GO
IF NOT EXISTS (SELECT * FROM sys.indexes WHERE name = N'IX_documents_sender_period' AND object_id = OBJECT_ID(N'dbo.documents'))
    CREATE INDEX IX_documents_sender_period ON dbo.documents(idSender, docDate)
        INCLUDE (compilingYear, number, VidDoc, docNumber)
GO

-- Exactly these five columns in this order: the renumbering fetches whole rows positionally.
IF OBJECT_ID(N'dbo.history', N'U') IS NULL
CREATE TABLE dbo.history (
    idSender      smallint NOT NULL,
    compilingYear smallint NOT NULL,
    number        bigint   NOT NULL,
    invStatus     tinyint  NULL,
    StatusDate    datetime NULL,
    CONSTRAINT PK_history PRIMARY KEY (idSender, compilingYear, number)
)
GO

IF OBJECT_ID(N'dbo.docType', N'U') IS NULL
CREATE TABLE dbo.docType (
    code  int         NOT NULL CONSTRAINT PK_docType PRIMARY KEY,
    value varchar(50) NULL
)
GO

IF OBJECT_ID(N'dbo.rateType', N'U') IS NULL
CREATE TABLE dbo.rateType (
    idRateType tinyint     NOT NULL CONSTRAINT PK_rateType PRIMARY KEY,
    value      varchar(50) NULL
)
GO

IF OBJECT_ID(N'dbo.descriptionType', N'U') IS NULL
CREATE TABLE dbo.descriptionType (
    idDesc tinyint     NOT NULL CONSTRAINT PK_descriptionType PRIMARY KEY,
    value  varchar(50) NULL
)
GO

-- Every new invoice gets its history row at once (the next free number is read from history).
-- A history row may outlive a deleted invoice whose key is later taken again: keep it, but an
-- invoice of the own enterprise rebuilt under that key starts without a portal status.
IF OBJECT_ID(N'dbo.trInvoicesHistory', N'TR') IS NOT NULL
    DROP TRIGGER dbo.trInvoicesHistory
GO
CREATE TRIGGER dbo.trInvoicesHistory ON dbo.invoices
AFTER INSERT
AS
BEGIN
    SET NOCOUNT ON;
    INSERT INTO dbo.history(idSender, compilingYear, number)
    SELECT i.idSender, i.compilingYear, i.number
    FROM inserted i
    WHERE NOT EXISTS (SELECT * FROM dbo.history h
                      WHERE h.idSender = i.idSender AND h.compilingYear = i.compilingYear
                        AND h.number = i.number);
    UPDATE h SET invStatus = NULL, StatusDate = NULL
    FROM dbo.history h
    INNER JOIN inserted i ON h.idSender = i.idSender AND h.compilingYear = i.compilingYear AND h.number = i.number
    WHERE i.idSender = (SELECT idPredpr FROM dbo.tbNastrPredpr)
      AND (h.invStatus IS NOT NULL OR h.StatusDate IS NOT NULL);
END
GO

-- Renumbering is written to history only; carry the new key to the invoice's rows.
-- The old and new rows of an update that changes keys can only be paired when it touches one
-- row, so a key change of several rows at once is refused (the workstation renumbers one row
-- per statement).
-- An invoice's lines and their marks go with it, so that a later build of the same key
-- never carries the lines of an earlier one; its documents, consignors and consignees stay.
IF OBJECT_ID(N'dbo.trInvoicesLines', N'TR') IS NOT NULL
    DROP TRIGGER dbo.trInvoicesLines
GO
CREATE TRIGGER dbo.trInvoicesLines ON dbo.invoices
AFTER DELETE
AS
BEGIN
    SET NOCOUNT ON;
    DELETE d FROM dbo.descriptions d
      JOIN dbo.roster r ON r.idStr = d.idStr
      JOIN deleted x ON x.idSender = r.idSender AND x.compilingYear = r.compilingYear AND x.number = r.number;
    DELETE r FROM dbo.roster r
      JOIN deleted x ON x.idSender = r.idSender AND x.compilingYear = r.compilingYear AND x.number = r.number;
END;
GO

IF OBJECT_ID(N'dbo.trHistoryRenumber', N'TR') IS NOT NULL
    DROP TRIGGER dbo.trHistoryRenumber
GO
CREATE TRIGGER dbo.trHistoryRenumber ON dbo.history
AFTER UPDATE
AS
BEGIN
    SET NOCOUNT ON;
    IF NOT (UPDATE(compilingYear) OR UPDATE(number))
        RETURN;
    IF NOT EXISTS (SELECT idSender, compilingYear, number FROM inserted
                   EXCEPT
                   SELECT idSender, compilingYear, number FROM deleted)
        RETURN;
    IF (SELECT COUNT(*) FROM inserted) > 1
    BEGIN
        RAISERROR(N'history: a renumbering must change one invoice at a time', 16, 1);
        ROLLBACK TRANSACTION;
        RETURN;
    END;

    DECLARE @idSender smallint, @oldYear smallint, @oldNumber bigint,
            @newYear smallint, @newNumber bigint;
    SELECT @idSender = idSender, @oldYear = compilingYear, @oldNumber = number FROM deleted;
    SELECT @newYear = compilingYear, @newNumber = number FROM inserted;

    UPDATE dbo.invoices   SET compilingYear = @newYear, number = @newNumber
     WHERE idSender = @idSender AND compilingYear = @oldYear AND number = @oldNumber;
    UPDATE dbo.roster     SET compilingYear = @newYear, number = @newNumber
     WHERE idSender = @idSender AND compilingYear = @oldYear AND number = @oldNumber;
    UPDATE dbo.consignors SET compilingYear = @newYear, number = @newNumber
     WHERE idSender = @idSender AND compilingYear = @oldYear AND number = @oldNumber;
    UPDATE dbo.consignees SET compilingYear = @newYear, number = @newNumber
     WHERE idSender = @idSender AND compilingYear = @oldYear AND number = @oldNumber;
    UPDATE dbo.documents  SET compilingYear = @newYear, number = @newNumber
     WHERE idSender = @idSender AND compilingYear = @oldYear AND number = @oldNumber;
END
GO

IF NOT EXISTS (SELECT * FROM dbo.docType WHERE code = 601) INSERT INTO dbo.docType(code, value) VALUES (601, N'Иной документ')
IF NOT EXISTS (SELECT * FROM dbo.docType WHERE code = 602) INSERT INTO dbo.docType(code, value) VALUES (602, N'ТН-2')
IF NOT EXISTS (SELECT * FROM dbo.docType WHERE code = 603) INSERT INTO dbo.docType(code, value) VALUES (603, N'ТТН-1')
IF NOT EXISTS (SELECT * FROM dbo.docType WHERE code = 606) INSERT INTO dbo.docType(code, value) VALUES (606, N'Акт приемки-сдачи работ (услуг)')
GO

IF NOT EXISTS (SELECT * FROM dbo.rateType WHERE idRateType = 1) INSERT INTO dbo.rateType(idRateType, value) VALUES (1, 'DECIMAL')
IF NOT EXISTS (SELECT * FROM dbo.rateType WHERE idRateType = 3) INSERT INTO dbo.rateType(idRateType, value) VALUES (3, 'ZERO')
IF NOT EXISTS (SELECT * FROM dbo.rateType WHERE idRateType = 4) INSERT INTO dbo.rateType(idRateType, value) VALUES (4, 'CALCULATED')
GO

IF NOT EXISTS (SELECT * FROM dbo.descriptionType WHERE idDesc = 2) INSERT INTO dbo.descriptionType(idDesc, value) VALUES (2, 'VAT_EXEMPTION')
GO
