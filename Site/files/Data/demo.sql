-- Demo restaurant 川粤小馆: portable SQL for SQLite and PostgreSQL, loaded
-- into a new database only (Schema::LoadDemoData).
-- Demo logins (user code / password / staff card):
--   admin / 6385 / -        系统管理员, every right (the default account)
--   1001  / 1111 / 9000001  王经理, every right
--   2001  / 2222 / 9000002  李服务员, waiter rights
--   3001  / 3333 / 9000003  张收银, cashier rights
--   4001  / 4444 / 9000004  赵师傅, stopped account
-- Member cards: 8000001 (陈先生, balance 500), 8000002 (刘女士, balance 1200.50).
-- Printers are files in the Print folder of the program folder.

INSERT INTO sys_WorkStation (WorkStationID, WorkStationName, IPAddress, Remark) VALUES ('01', '收银台', '', '');
INSERT INTO sys_WorkStation (WorkStationID, WorkStationName, IPAddress, Remark) VALUES ('02', '大厅点菜机', '', '');
INSERT INTO sys_WorkStation (WorkStationID, WorkStationName, IPAddress, Remark) VALUES ('03', '包房点菜机', '', '');

INSERT INTO sys_Right (RightNo, RightName, ModuleName, ListIndex) VALUES
 (1, '酒席管理', '后台', 1), (2, '前台预定', '后台', 2), (7, '登录触摸屏', '前台', 7), (8, '开台', '前台', 8),
 (9, '转台', '前台', 9), (10, '并台', '前台', 10), (11, '点菜', '前台', 11), (13, '退菜', '前台', 13),
 (14, '催菜', '前台', 14), (15, '叫起', '前台', 15), (16, '修改菜价格', '前台', 16), (17, '修改人数', '前台', 17),
 (18, '修改服务费率', '前台', 18), (21, '埋单', '前台', 21), (22, '撤销埋单', '前台', 22), (23, '沽清管理', '前台', 23),
 (24, '前台收银', '后台', 24), (25, '结帐', '前台', 25), (26, '快速结帐', '前台', 26), (27, '实收结帐', '前台', 27),
 (28, '零结帐', '前台', 28), (29, '收银交班', '后台', 29), (30, '收银日始', '后台', 30), (31, '收银日结', '后台', 31),
 (32, '账单重打印', '后台', 32), (33, '账单重结账', '后台', 33), (40, '会员卡管理', '后台', 40),
 (67, '帐簿调整', '后台', 67), (78, '转帐明细汇总表', '后台', 78), (83, '用户权限管理', '后台', 83),
 (84, '打折权限设置', '后台', 84), (85, '赠送权限设置', '后台', 85), (86, '前台营业设置', '后台', 86),
 (87, '后台数据维护', '后台', 87), (104, '数据库连接', '后台', 104), (1015, '转菜', '前台', 1015),
 (1016, '修改菜单位', '前台', 1016), (1022, '锁台', '前台', 1022), (1023, '撤销锁台', '前台', 1023),
 (1034, '酒席管理', '后台', 1034), (1035, '挂帐管理', '后台', 1035), (2023, '退出程序', '前台', 2023),
 (2024, '关闭计算机', '前台', 2024), (2025, '重新启动计算机', '前台', 2025);

-- Rights of the back office's modules (inventory, members, queries, data exchange).
INSERT INTO sys_Right (RightNo, RightName, ModuleName, ListIndex) VALUES
 (36, '会员资料登记', '后台', 36), (48, '采购入库单', '后台', 48), (49, '采购退货单', '后台', 49), (50, '采购直拨单', '后台', 50),
 (51, '内部调拨与部门领退料', '后台', 51), (54, '销售出库单', '后台', 54), (55, '损溢登记表', '后台', 55), (58, '期初库存与系统启动', '后台', 58),
 (59, '期末盘点与库存月结', '后台', 59), (63, '商品库存查询', '后台', 63), (65, '商品明细帐', '后台', 65), (66, '库存分析报表', '后台', 66),
 (68, '历史帐单查询', '后台', 68), (69, '历史消费明细查询', '后台', 69), (70, '营业收入日报表', '后台', 70), (71, '时段销售分析表', '后台', 71),
 (72, '出品收入分布图', '后台', 72), (73, '销售出品走势图', '后台', 73), (74, '预定单查询', '后台', 74), (75, '营业额走势图', '后台', 75),
 (76, '客流量走势图', '后台', 76), (77, '翻台率走势图', '后台', 77), (79, '菜品信息查询', '后台', 79), (80, '会员折扣汇总查询', '后台', 80),
 (81, '部门出品统计表', '后台', 81), (96, '数据备份', '后台', 96), (97, '数据恢复', '后台', 97), (98, '数据删除', '后台', 98),
 (99, '数据上传', '后台', 99), (100, '数据下载', '后台', 100), (101, '会员数据同步', '后台', 101), (102, '会员资料导出', '后台', 102),
 (103, '数据同步分店设置', '后台', 103);

INSERT INTO sys_User (UserID, UserName, PasswordHash, CardNo, IsStop, DepartID, Remark) VALUES
 ('admin', '系统管理员', '$argon2id$v=19$m=65536,t=2,p=1$Fh+G5CgDdjG2CMusJOjV7g$hXd8+bTp+fqAtDMn9MlP4jnS7GJ1Oh9SxqH8sVrsxAg', NULL, 0, '', '默认帐号，请修改密码'),
 ('1001', '王经理', '$argon2id$v=19$m=65536,t=2,p=1$zHItr3shz8GiHYG4mJgI/w$aveUc2CMDog9U0Jca1/qCIGmFloBzc7E68rOF70zWLg', '9000001', 0, '', ''),
 ('2001', '李服务员', '$argon2id$v=19$m=65536,t=2,p=1$S5ff1AvLuL+MpNuZrOQ2EQ$enS8L1FfAuCa/jUr8UMFn7U+wGs4JE8wttvzl+jKDy8', '9000002', 0, '', ''),
 ('3001', '张收银', '$argon2id$v=19$m=65536,t=2,p=1$khHBxKrhP4cE91fHxU/REQ$wixzCU/ONkBsgxjxzNmNN8pLJlnLQuLiJgGnUHlzhZ4', '9000003', 0, '', ''),
 ('4001', '赵师傅', '$argon2id$v=19$m=65536,t=2,p=1$vUepogzbUR+wGEaDj7b1ew$Rp4Wt8+oSZiVbe78CDxYdKviVrekhP8nTn/Fmr7nPfM', '9000004', 1, '', '已离职');
INSERT INTO sys_Setting (Type, Attribute, Content) VALUES ('UserRights', 'DefaultUserID', 'admin');

INSERT INTO sys_UserRight (UserID, RightNo) SELECT 'admin', RightNo FROM sys_Right;
INSERT INTO sys_UserRight (UserID, RightNo) SELECT '1001', RightNo FROM sys_Right;
INSERT INTO sys_UserRight (UserID, RightNo) SELECT '2001', RightNo FROM sys_Right
 WHERE RightNo IN (7, 8, 11, 14, 15, 17, 21);
INSERT INTO sys_UserRight (UserID, RightNo) SELECT '3001', RightNo FROM sys_Right
 WHERE RightNo IN (7, 8, 9, 10, 11, 13, 14, 15, 16, 17, 18, 21, 22, 23, 24, 25, 26, 27, 1015, 1016, 1022);
INSERT INTO sys_UserRight (UserID, RightNo) SELECT '4001', RightNo FROM sys_Right WHERE RightNo IN (7, 11);

INSERT INTO tb_TableArea (TableAreaID, TableAreaName, ListIndex, ServiceRate) VALUES
 ('A', '大厅', 1, 0), ('B', '包房', 2, 0.1);
INSERT INTO tb_Table (TableID, TableName, PeopleCount, TableAreaID, TableState, BookState, IsChecked, ServiceRate,
 DiscountID, ListIndex, IsStop, Remark) VALUES
 ('101', '大厅1号', 4, 'A', 0, 0, 0, 0, '', 1, 0, ''),
 ('102', '大厅2号', 4, 'A', 0, 0, 0, 0, '', 2, 0, ''),
 ('103', '大厅3号', 4, 'A', 0, 0, 0, 0, '', 3, 0, ''),
 ('104', '大厅4号', 4, 'A', 0, 0, 0, 0, '', 4, 0, ''),
 ('105', '大厅5号', 6, 'A', 0, 0, 0, 0, '', 5, 0, ''),
 ('106', '大厅6号', 6, 'A', 0, 0, 0, 0, '', 6, 0, ''),
 ('107', '大厅7号', 8, 'A', 0, 0, 0, 0, '', 7, 0, ''),
 ('108', '大厅8号', 8, 'A', 0, 0, 0, 0, '', 8, 0, ''),
 ('201', '牡丹厅', 10, 'B', 0, 0, 0, 0.1, '', 11, 0, ''),
 ('202', '芙蓉厅', 10, 'B', 0, 0, 0, 0.1, '', 12, 0, ''),
 ('203', '海棠厅', 12, 'B', 0, 0, 0, 0.1, '', 13, 0, ''),
 ('204', '兰花厅', 16, 'B', 0, 0, 0, 0.1, '', 14, 0, '');

INSERT INTO dd_Period (PeriodID, PeriodName, BeginTime, EndTime) VALUES
 ('01', '早市', '06:00', '10:30'), ('02', '午市', '10:30', '14:30'), ('03', '下午茶', '14:30', '17:00'),
 ('04', '晚市', '17:00', '22:00'), ('05', '夜宵', '22:00', '06:00');

INSERT INTO mn_Department (DepartID, DepartName, EnglishName, ListIndex, Remark) VALUES
 ('01', '中厨', 'Kitchen', 1, ''), ('02', '点心部', 'Dim Sum', 2, ''), ('03', '酒水部', 'Bar', 3, '');
INSERT INTO mn_MenuType (MenuTypeID, MenuTypeName, DepartID, EnglishName, ListIndex, Remark) VALUES
 ('101', '热菜', '01', 'Hot Dishes', 1, ''), ('102', '凉菜', '01', 'Cold Dishes', 2, ''),
 ('103', '汤羹', '01', 'Soups', 3, ''), ('104', '套餐', '01', 'Set Menus', 4, ''),
 ('201', '点心', '02', 'Dim Sum', 5, ''), ('301', '酒水', '03', 'Drinks', 6, '');

INSERT INTO mn_Menu (MenuID, MenuName, SpellCode, MenuTypeID, MenuUnit, MenuPrice1, MenuPrice2, AltPrice1, AltPrice2,
 IsSetMenu, InputPrice, NeedSubBill, ShortName, EnglishName, ListIndex, CostPrice, IsStop, IsDiscount, "IsNull",
 ImageFile, Remark) VALUES
 ('1001', '宫保鸡丁', 'GBJD', '101', '份', 38, 34, 0, 0, 0, 0, 1, '宫保鸡', 'Kung Pao Chicken', 1, 12, 0, 1, 0, '', ''),
 ('1002', '鱼香肉丝', 'YXRS', '101', '份', 32, 29, 0, 0, 0, 0, 1, '鱼香肉', 'Yu Xiang Pork', 2, 10, 0, 1, 0, '', ''),
 ('1003', '麻婆豆腐', 'MPDF', '101', '份', 22, 20, 0, 0, 0, 0, 1, '麻婆豆', 'Mapo Tofu', 3, 5, 0, 1, 0, '', ''),
 ('1004', '清蒸鲈鱼', 'QZLY', '101', '斤', 88, 80, 0, 0, 0, 1, 1, '蒸鲈鱼', 'Steamed Perch', 4, 40, 0, 1, 0, '', '时价'),
 ('1005', '北京烤鸭', 'BJKY', '101', '只', 168, 150, 0, 0, 0, 0, 1, '烤鸭', 'Peking Duck', 5, 60, 0, 1, 0, '', ''),
 ('1006', '干炒牛河', 'GCNH', '101', '份', 36, 32, 0, 0, 0, 0, 1, '牛河', 'Beef Chow Fun', 6, 12, 0, 1, 0, '', ''),
 ('1101', '拍黄瓜', 'PHG', '102', '份', 16, 14, 0, 0, 0, 0, 1, '黄瓜', 'Smashed Cucumber', 11, 3, 0, 1, 0, '', ''),
 ('1102', '夫妻肺片', 'FQFP', '102', '份', 36, 32, 0, 0, 0, 0, 1, '肺片', 'Sliced Beef in Chili Oil', 12, 14, 0, 1, 0, '', ''),
 ('1201', '西湖牛肉羹', 'XHNRG', '103', '例', 48, 42, 0, 0, 0, 0, 1, '牛肉羹', 'West Lake Beef Soup', 21, 15, 0, 1, 0, '', ''),
 ('1202', '酸辣汤', 'SLT', '103', '例', 28, 25, 0, 0, 0, 0, 1, '酸辣汤', 'Hot and Sour Soup', 22, 6, 0, 1, 1, '', '今日沽清'),
 ('1901', '双人套餐', 'SRTC', '104', '套', 98, 89, 0, 0, 1, 0, 1, '双人餐', 'Set Menu for Two', 31, 40, 0, 0, 0, '', ''),
 ('2001', '虾饺', 'XJ', '201', '笼', 26, 23, 0, 0, 0, 0, 1, '虾饺', 'Shrimp Dumplings', 41, 8, 0, 1, 0, '', ''),
 ('2002', '烧卖', 'SM', '201', '笼', 22, 20, 0, 0, 0, 0, 1, '烧卖', 'Siu Mai', 42, 6, 0, 1, 0, '', ''),
 ('2003', '叉烧包', 'CSB', '201', '笼', 18, 16, 0, 0, 0, 0, 1, '叉烧包', 'BBQ Pork Buns', 43, 5, 0, 1, 0, '', ''),
 ('3001', '青岛啤酒', 'QDPJ', '301', '瓶', 12, 10, 0, 0, 0, 0, 0, '青岛', 'Tsingtao Beer', 51, 4, 0, 0, 0, '', ''),
 ('3002', '可乐', 'KL', '301', '罐', 8, 8, 0, 0, 0, 0, 0, '可乐', 'Cola', 52, 2, 0, 0, 0, '', ''),
 ('3003', '龙井茶', 'LJC', '301', '壶', 30, 28, 0, 0, 0, 0, 0, '龙井', 'Longjing Tea', 53, 5, 0, 0, 0, '', '');

INSERT INTO mn_MenuUnit (MenuID, MenuUnitID, UnitName, UnitPrice1, UnitPrice2, AltPrice1, AltPrice2, IsDefault, ListIndex) VALUES
 ('1001', '01', '份', 38, 34, 0, 0, 1, 1), ('1001', '02', '大份', 56, 50, 0, 0, 0, 2),
 ('1002', '01', '份', 32, 29, 0, 0, 1, 1),
 ('1003', '01', '份', 22, 20, 0, 0, 1, 1),
 ('1004', '01', '斤', 88, 80, 0, 0, 1, 1),
 ('1005', '01', '只', 168, 150, 0, 0, 1, 1), ('1005', '02', '半只', 88, 80, 0, 0, 0, 2),
 ('1006', '01', '份', 36, 32, 0, 0, 1, 1),
 ('1101', '01', '份', 16, 14, 0, 0, 1, 1),
 ('1102', '01', '份', 36, 32, 0, 0, 1, 1),
 ('1201', '01', '例', 48, 42, 0, 0, 1, 1), ('1201', '02', '位', 12, 11, 0, 0, 0, 2),
 ('1202', '01', '例', 28, 25, 0, 0, 1, 1),
 ('1901', '01', '套', 98, 89, 0, 0, 1, 1),
 ('2001', '01', '笼', 26, 23, 0, 0, 1, 1),
 ('2002', '01', '笼', 22, 20, 0, 0, 1, 1),
 ('2003', '01', '笼', 18, 16, 0, 0, 1, 1),
 ('3001', '01', '瓶', 12, 10, 0, 0, 1, 1), ('3001', '02', '打', 130, 110, 0, 0, 0, 2),
 ('3002', '01', '罐', 8, 8, 0, 0, 1, 1),
 ('3003', '01', '壶', 30, 28, 0, 0, 1, 1);

INSERT INTO mn_SpecailType (SpecailTypeID, SpecailTypeName, ListIndex) VALUES ('01', '招牌菜', 1), ('02', '今日推荐', 2);
INSERT INTO mn_SpecailMenu (MenuID, SpecailTypeID, ListIndex) VALUES
 ('1005', '01', 1), ('1001', '01', 2), ('2001', '01', 3), ('1004', '02', 1), ('1201', '02', 2);
INSERT INTO mn_SetMenuItem (SetMenuID, MenuID, Amount, MenuUnitID, ListIndex) VALUES
 ('1901', '1001', 1, '01', 1), ('1901', '1101', 1, '01', 2), ('1901', '1202', 1, '01', 3), ('1901', '3002', 2, '01', 4);

INSERT INTO dd_CookwaySet (CookwaySetID, CookwaySetName, ListIndex) VALUES
 ('101', '热菜做法', 1), ('103', '汤羹做法', 2), ('201', '点心做法', 3);
INSERT INTO dd_Cookway (CookwaySetID, CookwayID, CookwayName, CookwayPrice, NeedAmount, ListIndex) VALUES
 ('101', '01', '少辣', 0, 0, 1), ('101', '02', '加辣', 0, 0, 2), ('101', '03', '少油', 0, 0, 3),
 ('101', '04', '加蛋', 3, 1, 4), ('101', '05', '加肉', 8, 1, 5),
 ('103', '01', '分位上', 0, 0, 1), ('103', '02', '加胡椒', 0, 0, 2),
 ('201', '01', '煎', 2, 0, 1), ('201', '02', '蒸', 0, 0, 2);
INSERT INTO dd_MenuPart (MenuTypeID, MenuPartID, MenuPartName, ListIndex) VALUES
 ('101', '01', '鸡腿肉', 1), ('101', '02', '鸡胸肉', 2), ('101', '03', '鱼头', 3), ('101', '04', '鱼身', 4);
INSERT INTO dd_RequestType (RequestTypeID, RequestTypeName, ListIndex) VALUES
 ('1', '上菜', 1), ('2', '忌口', 2), ('3', '份量', 3), ('4', '餐具', 4), ('5', '打包', 5), ('6', '其他', 6);
INSERT INTO dd_Request (RequestID, RequestText, RequestTypeID, ListIndex) VALUES
 ('01', '先上', '1', 1), ('02', '后上', '1', 2), ('03', '不要葱', '2', 3), ('04', '不要香菜', '2', 4),
 ('05', '不要味精', '2', 5), ('06', '大份', '3', 6), ('07', '小份', '3', 7), ('08', '加碗', '4', 8),
 ('09', '打包', '5', 9), ('10', '生日', '6', 10);
INSERT INTO dd_Taste (TasteID, TasteName, Option1, Option2, Option3, Option4, Option5, TasteFlag, ListIndex) VALUES
 ('01', '咸淡', '偏淡', '正常', '偏咸', '', '', 0, 1),
 ('02', '辣度', '不辣', '微辣', '中辣', '特辣', '', 0, 2),
 ('03', '甜度', '少糖', '正常', '多糖', '', '', 0, 3);
INSERT INTO dd_CancelReason (ReasonID, ReasonText, ListIndex) VALUES
 ('01', '客人退菜', 1), ('02', '上菜太慢', 2), ('03', '点错菜', 3), ('04', '菜品质量问题', 4), ('05', '已沽清', 5);

INSERT INTO dd_Discount (DiscountID, DiscountName, DiscountRate, ListIndex, IsStop) VALUES
 ('01', '九折', 0.9, 1, 0), ('02', '八五折', 0.85, 2, 0), ('03', '八折', 0.8, 3, 0), ('04', '会员价', 1, 4, 0);
INSERT INTO dd_PriceRule (DiscountID, PriceLevel, PriceRate, Remark) VALUES ('04', 1, 1, '会员用第二价格');
INSERT INTO sys_DiscountRight (UserID, DiscountID, MinRate) SELECT 'admin', DiscountID, 0 FROM dd_Discount;
INSERT INTO sys_DiscountRight (UserID, DiscountID, MinRate) SELECT '1001', DiscountID, 0 FROM dd_Discount;
INSERT INTO sys_DiscountRight (UserID, DiscountID, MinRate) VALUES ('3001', '01', 0.9), ('3001', '04', 1);
INSERT INTO sys_SentRight (UserID, MenuID) SELECT 'admin', MenuID FROM mn_Menu;
INSERT INTO sys_SentRight (UserID, MenuID) SELECT '1001', MenuID FROM mn_Menu;
INSERT INTO sys_SentRight (UserID, MenuID) VALUES ('3001', '3002'), ('3001', '3003');

INSERT INTO dd_PaySubject (SubjectID, SubjectName, Rate, SubjectType, ListIndex, IsStop) VALUES
 ('10101', '人民币', 1, 0, 1, 0), ('10102', '港币', 0.92, 0, 2, 0), ('10103', '美元', 7.1, 0, 3, 0),
 ('20101', '会员卡', 1, 1, 4, 0), ('30101', '挂帐', 1, 2, 5, 0), ('40101', '银行卡', 1, 3, 6, 0),
 ('40102', '移动支付', 1, 3, 7, 0);
INSERT INTO dd_Account (AccountID, AccountName, SpellCode, Phone, Contact, Balance, Credit, IsStop, Remark) VALUES
 ('001', '华信贸易公司', 'HXMYGS', '020-88886666', '周经理', 0, 5000, 0, ''),
 ('002', '东方旅行社', 'DFLXS', '020-87654321', '吴小姐', 320, 3000, 0, ''),
 ('003', '旧客户', 'JKH', '', '', 0, 0, 1, '已停用');

INSERT INTO mb_Member (MemberID, MemberName, Sex, Phone, Company, Address, DiscountID, DiscountRate, SumOfConsume,
 SumOfIntegral, CreateTime, BranchID, Remark, IsUploaded, IsDownloaded) VALUES
 ('M0001', '陈先生', '男', '13800138001', '', '', '04', 0.95, 1860, 186, '2026-01-05 12:00:00', 'ZD', '', 1, 1),
 ('M0002', '刘女士', '女', '13900139002', '华信贸易公司', '', '04', 0.9, 5230, 523, '2026-02-10 18:30:00', 'ZD', '', 1, 1);
INSERT INTO mb_MemberCard (MemberCardID, CardNo, MemberID, ValidDate, CardFee, Balance, ConsumeCount, ConsumeTotal,
 Points, IsLost, IsStop, ModifyTime, IsUploaded, IsDownloaded) VALUES
 ('C0001', '8000001', 'M0001', '2028-12-31 00:00:00', 20, 500, 12, 1860, 186, 0, 0, '2026-01-05 12:00:00', 1, 1),
 ('C0002', '8000002', 'M0002', '2028-12-31 00:00:00', 20, 1200.5, 30, 5230, 523, 0, 0, '2026-02-10 18:30:00', 1, 1);

INSERT INTO prn_Printer (PrinterID, PrinterName, DriverType, Address, CharsPerLine, Encoding, BackupPrinterID, IsStop,
 Remark, ListIndex) VALUES
 ('K1', '中厨打印机', 0, 'Print/kitchen.prn', 32, 'GB18030', '', 0, '', 1),
 ('K2', '点心部打印机', 0, 'Print/dimsum.prn', 32, 'GB18030', 'K1', 0, '', 2),
 ('K3', '酒水吧打印机', 0, 'Print/bar.prn', 32, 'GB18030', '', 0, '', 3),
 ('R1', '收银打印机', 0, 'Print/receipt.prn', 42, 'GB18030', '', 0, '', 4);
INSERT INTO prn_Setting (SettingName, SettingValue) VALUES
 ('CompanyName', '川粤小馆'), ('PhoneNumber', '020-12345678'), ('ToPrintPhoneNumber', 'True'),
 ('Welcome', '欢迎光临，谢谢惠顾'), ('ToPrintWelcome', 'True'), ('AboutUs', '地址：天河路1号'),
 ('ToPrintAboutUs', 'False'), ('ToPrintRemark', 'True'), ('LocalPrinter', 'R1');
INSERT INTO dd_AssignTarget (TargetID, TargetName, PrinterID, Remark) VALUES
 ('01', '中厨', 'K1', ''), ('02', '点心部', 'K2', ''), ('03', '酒水吧', 'K3', '');
INSERT INTO dd_TypeAssign (TableAreaID, MenuTypeID, TargetID)
 SELECT a.TableAreaID, t.MenuTypeID, CASE t.DepartID WHEN '02' THEN '02' WHEN '03' THEN '03' ELSE '01' END
 FROM tb_TableArea a, mn_MenuType t;

INSERT INTO dd_Branch (BranchID, BranchName, Address, Phone, IsStop, ListIndex) VALUES
 ('ZD', '总店', '天河路1号', '020-12345678', 0, 1), ('FD01', '东城分店', '东风路8号', '020-87650000', 0, 2);
