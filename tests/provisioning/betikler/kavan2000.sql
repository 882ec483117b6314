/****** Object:  KavanDB schema, written the way the 2000 script generator writes it ******/
if exists (select * from dbo.sysobjects where id = object_id(N'[dbo].[FIRMA_OZET]') and OBJECTPROPERTY(id, N'IsView') = 1)
drop view [dbo].[FIRMA_OZET]
GO

if exists (select * from dbo.sysobjects where id = object_id(N'[dbo].[BEYAN_EKLE]') and OBJECTPROPERTY(id, N'IsProcedure') = 1)
drop procedure [dbo].[BEYAN_EKLE]
GO

if exists (select * from dbo.sysobjects where id = object_id(N'[dbo].[BEYAN]') and OBJECTPROPERTY(id, N'IsUserTable') = 1)
drop table [dbo].[BEYAN]
GO

if exists (select * from dbo.sysobjects where id = object_id(N'[dbo].[FIRMA]') and OBJECTPROPERTY(id, N'IsUserTable') = 1)
drop table [dbo].[FIRMA]
GO

CREATE TABLE [dbo].[FIRMA] (
	[FIRMA_NO] [int] IDENTITY (1, 1) NOT NULL ,
	[UNVAN] [varchar] (60) COLLATE Turkish_CI_AS NOT NULL ,
	[VERGI_NO] [char] (10) COLLATE Turkish_CI_AS NULL ,
	[TIP] [char] (1) COLLATE Turkish_CI_AS NOT NULL ,
	[AKTIF] [bit] NOT NULL ,
	[KAYIT_TARIHI] [datetime] NULL ,
	[NOTLAR] [ntext] COLLATE Turkish_CI_AS NULL
) ON [PRIMARY] TEXTIMAGE_ON [PRIMARY]
GO

CREATE TABLE [dbo].[BEYAN] (
	[BEYAN_NO] [int] IDENTITY (1, 1) NOT NULL ,
	[FIRMA_NO] [int] NOT NULL ,
	[TARIH] [datetime] NOT NULL ,
	[TUTAR] [int] NOT NULL ,
	[DURUM] [smallint] NULL
) ON [PRIMARY]
GO

ALTER TABLE [dbo].[FIRMA] WITH NOCHECK ADD 
	CONSTRAINT [PK_FIRMA] PRIMARY KEY  CLUSTERED 
	(
		[FIRMA_NO]
	) WITH  FILLFACTOR = 90 ON [PRIMARY] 
GO

ALTER TABLE [dbo].[BEYAN] WITH NOCHECK ADD 
	CONSTRAINT [PK_BEYAN] PRIMARY KEY  CLUSTERED 
	(
		[BEYAN_NO]
	)  ON [PRIMARY] 
GO

ALTER TABLE [dbo].[FIRMA] ADD 
	CONSTRAINT [DF_FIRMA_AKTIF] DEFAULT (1) FOR [AKTIF],
	CONSTRAINT [DF_FIRMA_KAYIT_TARIHI] DEFAULT (getdate()) FOR [KAYIT_TARIHI],
	CONSTRAINT [IX_FIRMA_VERGI_NO] UNIQUE  NONCLUSTERED 
	(
		[VERGI_NO]
	)  ON [PRIMARY] ,
	CONSTRAINT [CK_FIRMA_TIP] CHECK ([TIP] = 'A' or [TIP] = 'B')
GO

ALTER TABLE [dbo].[BEYAN] ADD 
	CONSTRAINT [DF_BEYAN_DURUM] DEFAULT (0) FOR [DURUM],
	CONSTRAINT [CK_BEYAN_TUTAR] CHECK ([TUTAR] >= 0)
GO

 CREATE  INDEX [IX_BEYAN_TARIH] ON [dbo].[BEYAN]([TARIH], [FIRMA_NO]) WITH  FILLFACTOR = 90 ON [PRIMARY]
GO

ALTER TABLE [dbo].[BEYAN] ADD 
	CONSTRAINT [FK_BEYAN_FIRMA] FOREIGN KEY 
	(
		[FIRMA_NO]
	) REFERENCES [dbo].[FIRMA] (
		[FIRMA_NO]
	)
GO

SET QUOTED_IDENTIFIER ON 
GO
SET ANSI_NULLS ON 
GO

CREATE VIEW dbo.FIRMA_OZET
AS
SELECT     f.UNVAN, COUNT(b.BEYAN_NO) AS ADET, SUM(b.TUTAR) AS TOPLAM
FROM         dbo.FIRMA f LEFT OUTER JOIN
                      dbo.BEYAN b ON f.FIRMA_NO = b.FIRMA_NO
GROUP BY f.UNVAN

GO
SET QUOTED_IDENTIFIER OFF 
GO
SET ANSI_NULLS ON 
GO

SET QUOTED_IDENTIFIER ON 
GO
SET ANSI_NULLS ON 
GO

CREATE PROCEDURE dbo.BEYAN_EKLE
	@firma int,
	@tutar int,
	@tarih datetime = '20240101'
AS
SET NOCOUNT ON
IF NOT EXISTS (SELECT * FROM FIRMA WHERE FIRMA_NO = @firma AND AKTIF = 1)
BEGIN
	RAISERROR ('Firma %d etkin degil', 16, 1, @firma)
	RETURN 1
END
INSERT INTO BEYAN (FIRMA_NO, TARIH, TUTAR) VALUES (@firma, @tarih, @tutar)
RETURN 0
GO
SET QUOTED_IDENTIFIER OFF 
GO
SET ANSI_NULLS ON 
GO

GRANT  EXECUTE  ON [dbo].[BEYAN_EKLE]  TO [public]
GO

SET IDENTITY_INSERT [dbo].[FIRMA] ON
GO
INSERT INTO [dbo].[FIRMA] ([FIRMA_NO], [UNVAN], [VERGI_NO], [TIP], [AKTIF]) VALUES (1, 'Anadolu Gumruk', '1111111111', 'A', 1)
INSERT INTO [dbo].[FIRMA] ([FIRMA_NO], [UNVAN], [VERGI_NO], [TIP], [AKTIF]) VALUES (2, 'Bogaz Lojistik', '2222222222', 'B', 1)
INSERT INTO [dbo].[FIRMA] ([FIRMA_NO], [UNVAN], [VERGI_NO], [TIP], [AKTIF]) VALUES (5, 'Kapali Firma', NULL, 'A', 0)
GO
SET IDENTITY_INSERT [dbo].[FIRMA] OFF
GO

EXEC dbo.BEYAN_EKLE 1, 100
EXEC dbo.BEYAN_EKLE 1, 250, '20240215'
EXEC dbo.BEYAN_EKLE @firma = 2, @tutar = 40
GO
