SELECT Grup.NameGr, PGrup.NamePGr, vid.NameVid, vid.Tarnum, vid.KodGr, vid.KodPGr, vid.KodVid
FROM SprVid as vid, SprGrup as Grup, SprPGrup  as PGrup 
WHERE (vid.KodGr=Grup.KodGr) and (vid.KodPGr=PGrup.KodPGr) and (vid.KodGr=PGrup.KodGr)
ORDER BY Grup.NameGr, PGrup.NamePGr, vid.NameVid
