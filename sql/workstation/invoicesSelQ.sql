SELECT * FROM #invoicesout
ORDER BY [compilingYear], [number]
