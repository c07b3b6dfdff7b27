SELECT idStr,itemNumber, [name], code, code_oced, units, [count], price, cost, summaExcise, rate, value, summaVat, costVat
FROM roster LEFT JOIN rateType ON rateType.idRateType = roster.idRateType
WHERE idSender = :idSender AND compilingYear = :compilingYear AND number = :number
