UPDATE SprVid
SET Tarnum=:Tarnum
WHERE (KodGr=:KodGr) and (KodPGr=:KodPGr) and (KodVid=:KodVid)
