SELECT * FROM #invoicesbuh
ORDER BY NumDoc
