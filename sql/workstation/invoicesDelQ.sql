DELETE FROM invoices
WHERE completed is null
