SELECT * FROM #invoices
ORDER BY NumDoc
