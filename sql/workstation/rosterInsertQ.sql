INSERT INTO roster(idSender, compilingYear, number, pnt, itemNumber, [name], code, code_oced, units, [count], price, cost, summaExcise,
rate, idRateType, summaVat, costVat)
VALUES (:idSender, :compilingYear, :number, :pnt, :itemNumber, :[name], :code, :code_oced, :units, :[count], :price, :cost, :summaExcise,
:rate, :idRateType, :summaVat, :costVat)

Select Scope_Identity() as 'IdentValue'
