INSERT INTO descriptions(idDesc, idStr)
VALUES (:idDesc, :idStr)
