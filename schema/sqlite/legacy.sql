-- Turns a freshly made trade database into the old shape that start-up upgrades:
-- the trade flag of the operation groups under its old name, and history without StatusDate.
-- Run after trade.sql and workstation.sql. The history trigger of the old shape knows no
-- StatusDate; the renumbering trigger stays.

ALTER TABLE tbGrOper RENAME COLUMN ESCFPriznak TO ESCFPrizn;

DROP TRIGGER trInvoicesHistory;
ALTER TABLE history DROP COLUMN StatusDate;
CREATE TRIGGER trInvoicesHistory AFTER INSERT ON invoices
BEGIN
    INSERT OR IGNORE INTO history(idSender, compilingYear, number)
    VALUES (new.idSender, new.compilingYear, new.number);
END;
