SELECT doc.idSender, doc.compilingYear, doc.number 
FROM documents doc
INNER JOIN #invoicesout inv ON inv.idSender=doc.idSender and inv.compilingYear=doc.compilingYear and inv.number=doc.number
WHERE (doc.docNumber LIKE :DNumber) and (doc.idSender=:idPlat) 
