Update SprVid
SET Tarnum=NULL
WHERE Tarnum='<NULL>'
