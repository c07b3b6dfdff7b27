-- Turns a freshly made trade database into the old shape that start-up upgrades:
-- the trade flag of the operation groups under its old name, and history without StatusDate.
-- Run after trade.sql and workstation.sql. Dropping the column keeps history's triggers.

ALTER TABLE tbGrOper RENAME COLUMN ESCFPriznak TO ESCFPrizn;

ALTER TABLE history DROP COLUMN StatusDate;
