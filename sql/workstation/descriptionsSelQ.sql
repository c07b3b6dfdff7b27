SELECT descriptionType.[value] as descriptionValue FROM descriptions
LEFT JOIN descriptionType ON descriptionType.idDesc=descriptions.idDesc
WHERE descriptions.idStr=:idStr
