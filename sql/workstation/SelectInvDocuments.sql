Select d.code, docDate, blankCode, seria, docNumber, dt.value, vidDoc, refund, additionalValue, d.idDocument
from documents d
        LEFT JOIN docType dt ON dt.code = d.code
where (idSender=:sender) and (compilingYear=:year) and (number=:number)
ORDER BY d.code, docDate, docNumber
