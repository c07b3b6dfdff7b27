-- The workstation's own tables in the trade database, with the behaviour it relies on:
-- a history row beside every new invoices row, and a renumbering in history carried to the
-- invoice's rows. Columns stand in the order the workstation's statements expect.

CREATE TABLE invoices (
    idSender         smallint      NOT NULL CHECK(idSender BETWEEN -32768 AND 32767),
    compilingYear    smallint      NOT NULL CHECK(compilingYear BETWEEN -32768 AND 32767),
    number           bigint        NOT NULL,
    documentType     tinyint       NOT NULL CHECK(documentType BETWEEN 0 AND 255),
    dateTransaction  datetime      NULL,
    idProvider       int           NOT NULL,
    providerStatus   tinyint       NOT NULL CHECK(providerStatus BETWEEN 0 AND 255),
    specialDealGoods bit           NOT NULL,
    principalId      smallint      NULL CHECK(principalId BETWEEN -32768 AND 32767),
    principalYear    smallint      NULL CHECK(principalYear BETWEEN -32768 AND 32767),
    principalNumber  bigint        NULL,
    principalDate    datetime      NULL,
    pDeclaration     varchar(25)   COLLATE TSQL_CI NULL CHECK(length(pDeclaration) <= 25),
    dateRelease      datetime      NULL,
    dateActualExport datetime      NULL,
    pTaxesNumber     varchar(25)   COLLATE TSQL_CI NULL CHECK(length(pTaxesNumber) <= 25),
    pTaxesDate       datetime      NULL,
    idRecipient      int           NOT NULL,
    recipientStatus  tinyint       NOT NULL CHECK(recipientStatus BETWEEN 0 AND 255),
    rDeclaration     varchar(25)   COLLATE TSQL_CI NULL CHECK(length(rDeclaration) <= 25),
    rTaxesNumber     varchar(25)   COLLATE TSQL_CI NULL CHECK(length(rTaxesNumber) <= 25),
    rTaxesDate       datetime      NULL,
    dateImport       datetime      NULL,
    contractNumber   varchar(20)   COLLATE TSQL_CI NULL CHECK(length(contractNumber) <= 20),
    contractDate     datetime      NULL,
    description      varchar(512)  COLLATE TSQL_CI NULL CHECK(length(description) <= 512),
    totalCostVat     decimal(18,3) NOT NULL,
    totalExcise      decimal(18,3) NOT NULL,
    totalVat         decimal(18,3) NOT NULL,
    totalCost        decimal(18,3) NOT NULL,
    completed        bit           NULL,
    invoice          varchar(25)   COLLATE TSQL_CI NULL CHECK(length(invoice) <= 25),
    vendorId         smallint      NULL CHECK(vendorId BETWEEN -32768 AND 32767),
    vendorYear       smallint      NULL CHECK(vendorYear BETWEEN -32768 AND 32767),
    vendorNumber     bigint        NULL,
    vendorDate       datetime      NULL,
    PRIMARY KEY (idSender, compilingYear, number)
);

CREATE TABLE roster (
    idStr         INTEGER PRIMARY KEY AUTOINCREMENT,
    idSender      smallint      NOT NULL CHECK(idSender BETWEEN -32768 AND 32767),
    compilingYear smallint      NOT NULL CHECK(compilingYear BETWEEN -32768 AND 32767),
    number        bigint        NOT NULL,
    pnt           int           NULL,
    itemNumber    int           NULL,
    [name]        varchar(512)  COLLATE TSQL_CI NOT NULL CHECK(length([name]) <= 512),
    code          varchar(10)   COLLATE TSQL_CI NULL CHECK(length(code) <= 10),
    code_oced     varchar(5)    COLLATE TSQL_CI NULL CHECK(length(code_oced) <= 5),
    units         smallint      NULL CHECK(units BETWEEN -32768 AND 32767),
    [count]       decimal(18,4) NULL,
    price         decimal(18,3) NULL,
    cost          decimal(18,3) NOT NULL,
    summaExcise   decimal(18,3) NULL,
    rate          decimal(6,4)  NULL,
    idRateType    tinyint       NULL CHECK(idRateType BETWEEN 0 AND 255),
    summaVat      decimal(18,3) NOT NULL,
    costVat       decimal(18,3) NOT NULL
);
CREATE INDEX ixRosterInvoice ON roster(idSender, compilingYear, number);

CREATE TABLE descriptions (
    idDesc tinyint NOT NULL CHECK(idDesc BETWEEN 0 AND 255),
    idStr  int     NOT NULL
);
CREATE INDEX ixDescriptionsIdStr ON descriptions(idStr);

CREATE TABLE consignors (
    idSender      smallint NOT NULL CHECK(idSender BETWEEN -32768 AND 32767),
    compilingYear smallint NOT NULL CHECK(compilingYear BETWEEN -32768 AND 32767),
    number        bigint   NOT NULL,
    idPredpr      int      NOT NULL,
    PRIMARY KEY (idSender, compilingYear, number, idPredpr)
);

CREATE TABLE consignees (
    idSender      smallint NOT NULL CHECK(idSender BETWEEN -32768 AND 32767),
    compilingYear smallint NOT NULL CHECK(compilingYear BETWEEN -32768 AND 32767),
    number        bigint   NOT NULL,
    idPredpr      int      NOT NULL,
    PRIMARY KEY (idSender, compilingYear, number, idPredpr)
);

CREATE TABLE documents (
    idSender        smallint    NOT NULL CHECK(idSender BETWEEN -32768 AND 32767),
    compilingYear   smallint    NOT NULL CHECK(compilingYear BETWEEN -32768 AND 32767),
    number          bigint      NOT NULL,
    code            int         NOT NULL,
    docDate         datetime    NOT NULL,
    blankCode       varchar(50) COLLATE TSQL_CI NULL CHECK(length(blankCode) <= 50),
    seria           varchar(25) COLLATE TSQL_CI NULL CHECK(length(seria) <= 25),
    docNumber       varchar(50) COLLATE TSQL_CI NOT NULL CHECK(length(docNumber) <= 50),
    VidDoc          tinyint     NOT NULL CHECK(VidDoc BETWEEN 0 AND 255),
    KodSkl          int         NULL,
    idPredpr        int         NULL,
    refund          bit         NOT NULL,
    additionalValue varchar(30) COLLATE TSQL_CI NULL CHECK(length(additionalValue) <= 30),
    -- The row's identity: the documents dialog edits and deletes exactly the row it shows.
    idDocument      INTEGER PRIMARY KEY AUTOINCREMENT
);
CREATE INDEX ixDocumentsInvoice ON documents(idSender, compilingYear, number);
-- The document lists, the check before preparation and the numbering find a document's
-- invoice by its number padded as their texts pad it (the same expression as theirs), kind,
-- subdivision and counterparty: a few index steps however many invoices are stored.
-- The expressions call the programs' RIGHT function (tsql_right): only the programs write
-- this table; any tool can read it. They compare under TSQL_CI, as the texts' comparisons
-- of two texts do.
CREATE INDEX ixDocumentsMatch ON documents(tsql_right('0000000000' || docNumber, 10) COLLATE TSQL_CI, VidDoc, KodSkl, idPredpr);
CREATE INDEX ixDocumentsMatch3 ON documents(tsql_right('000' || docNumber, 10) COLLATE TSQL_CI, VidDoc);
-- The period lists (the invoice list, statistics, status files, printing, the search of an
-- original) reach the invoices of their period by its dates, however many are stored: by the
-- sender and the date where the text names the sender (the planner prefers the sender's key
-- to a date range alone), else by the date. The clean-up of unfinished invoices reaches
-- those alone.
CREATE INDEX ixDocumentsPeriod ON documents(docDate);
CREATE INDEX ixDocumentsSenderPeriod ON documents(idSender, docDate);
CREATE INDEX ixInvoicesPeriod ON invoices(dateTransaction);
CREATE INDEX ixInvoicesSenderPeriod ON invoices(idSender, dateTransaction);
CREATE INDEX ixInvoicesIncomplete ON invoices(completed) WHERE completed IS NULL;

-- Exactly these five columns in this order: the renumbering fetches whole rows positionally.
CREATE TABLE history (
    idSender      smallint NOT NULL CHECK(idSender BETWEEN -32768 AND 32767),
    compilingYear smallint NOT NULL CHECK(compilingYear BETWEEN -32768 AND 32767),
    number        bigint   NOT NULL,
    invStatus     tinyint  NULL CHECK(invStatus BETWEEN 0 AND 255),
    StatusDate    datetime NULL,
    PRIMARY KEY (idSender, compilingYear, number)
);

CREATE TABLE docType (
    code  int         NOT NULL PRIMARY KEY,
    value varchar(50) COLLATE TSQL_CI NULL CHECK(length(value) <= 50)
);

CREATE TABLE rateType (
    idRateType tinyint     NOT NULL PRIMARY KEY CHECK(idRateType BETWEEN 0 AND 255),
    value      varchar(50) COLLATE TSQL_CI NULL CHECK(length(value) <= 50)
);

CREATE TABLE descriptionType (
    idDesc tinyint     NOT NULL PRIMARY KEY CHECK(idDesc BETWEEN 0 AND 255),
    value  varchar(50) COLLATE TSQL_CI NULL CHECK(length(value) <= 50)
);

-- Every new invoice gets its history row at once (the next free number is read from history).
-- A history row may outlive a deleted invoice whose key is later taken again: keep it.
-- SQL Server stores a decimal(p,s) value rounded to its scale (half away from zero);
-- SQLite keeps what it is given, so the written amounts are rounded here.
CREATE TRIGGER trInvoicesScale AFTER INSERT ON invoices
BEGIN
    UPDATE invoices SET totalCostVat = tsql_round(totalCostVat, 3), totalExcise = tsql_round(totalExcise, 3),
                        totalVat = tsql_round(totalVat, 3), totalCost = tsql_round(totalCost, 3)
    WHERE rowid = new.rowid;
END;

CREATE TRIGGER trRosterScale AFTER INSERT ON roster
BEGIN
    UPDATE roster SET "count" = tsql_round("count", 4), price = tsql_round(price, 3), cost = tsql_round(cost, 3),
                      summaExcise = tsql_round(summaExcise, 3), rate = tsql_round(rate, 4),
                      summaVat = tsql_round(summaVat, 3), costVat = tsql_round(costVat, 3)
    WHERE idStr = new.idStr;
END;

-- An invoice's lines and their marks go with it, so that a later build of the same key
-- never carries the lines of an earlier one. Its documents, consignors and consignees stay:
-- the document lists and the numbering find an earlier invoice's document by them.
CREATE TRIGGER trInvoicesLines AFTER DELETE ON invoices
BEGIN
    DELETE FROM descriptions WHERE idStr IN (SELECT idStr FROM roster
        WHERE idSender = old.idSender AND compilingYear = old.compilingYear AND number = old.number);
    DELETE FROM roster WHERE idSender = old.idSender AND compilingYear = old.compilingYear AND number = old.number;
END;

-- A history row that outlived a deleted invoice of the own enterprise starts afresh when its
-- key is taken again: the rebuilt invoice has no portal status yet.
CREATE TRIGGER trInvoicesHistory AFTER INSERT ON invoices
BEGIN
    INSERT OR IGNORE INTO history(idSender, compilingYear, number)
    VALUES (new.idSender, new.compilingYear, new.number);
    UPDATE history SET invStatus = NULL, StatusDate = NULL
     WHERE idSender = new.idSender AND compilingYear = new.compilingYear AND number = new.number
       AND new.idSender = (SELECT idPredpr FROM tbNastrPredpr)
       AND (invStatus IS NOT NULL OR StatusDate IS NOT NULL);
END;

-- Renumbering is written to history only; carry the new key to the invoice's rows.
CREATE TRIGGER trHistoryRenumber AFTER UPDATE OF compilingYear, number ON history
WHEN old.compilingYear IS NOT new.compilingYear OR old.number IS NOT new.number
BEGIN
    UPDATE invoices   SET compilingYear = new.compilingYear, number = new.number
     WHERE idSender = old.idSender AND compilingYear = old.compilingYear AND number = old.number;
    UPDATE roster     SET compilingYear = new.compilingYear, number = new.number
     WHERE idSender = old.idSender AND compilingYear = old.compilingYear AND number = old.number;
    UPDATE consignors SET compilingYear = new.compilingYear, number = new.number
     WHERE idSender = old.idSender AND compilingYear = old.compilingYear AND number = old.number;
    UPDATE consignees SET compilingYear = new.compilingYear, number = new.number
     WHERE idSender = old.idSender AND compilingYear = old.compilingYear AND number = old.number;
    UPDATE documents  SET compilingYear = new.compilingYear, number = new.number
     WHERE idSender = old.idSender AND compilingYear = old.compilingYear AND number = old.number;
END;

INSERT INTO docType(code, value) VALUES
    (601, 'Иной документ'),
    (602, 'ТН-2'),
    (603, 'ТТН-1'),
    (606, 'Акт приемки-сдачи работ (услуг)');

INSERT INTO rateType(idRateType, value) VALUES
    (1, 'DECIMAL'),
    (3, 'ZERO'),
    (4, 'CALCULATED');

INSERT INTO descriptionType(idDesc, value) VALUES
    (2, 'VAT_EXEMPTION');
