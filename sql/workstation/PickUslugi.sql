UPDATE inv 
SET pick=1
FROM #invoicesout inv 
LEFT JOIN documents doc ON inv.idSender=doc.idSender and inv.compilingYear=doc.compilingYear and inv.number=doc.number
WHERE doc.vidDoc=6
