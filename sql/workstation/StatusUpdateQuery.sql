UPDATE history SET invStatus=:invstat, StatusDate=:invstatdate
WHERE (idSender=:invsend) and (compilingYear=:invyear) and (number=:invnumb)
